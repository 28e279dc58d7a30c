// ==UserScript==
// @include vireola://*
// ==/UserScript==
"use strict";

// The page's side of the native bridge: channel.call() and channel.registerCall() for
// the page, onCallReturn() and onSignalEmit() for the native side. One set of state per
// document.

const cbMap = Object.create(null);
const signalConnections = Object.create(null);
const singletonSignalConnections = Object.create(null);

// The page spells three objects differently from the native side.
const nameMap = {
  "audioplayer": "audio_player",
  "trayicon": "tray_icon",
  "musiclibrary": "music_library",
};

// Queries that answer through an event instead of a return value: the callback listens
// for that event (the latest callback wins).
const eventAnsweredQueries = [
  "os.checkNativeSupportFonts",
  "os.getADDeviceID",
  "os.getDeviceId",
  "os.getDiskSpace",
  "os.queryOsVer",
  "os.querySystemFonts",
];

function normalizeMethodName(name) {
  const parts = name.split(".");
  if (parts.length < 2) {
    return name;
  }
  if (parts[0] in nameMap) {
    parts[0] = nameMap[parts[0]];
  }
  return parts.join(".");
}

function normalizeSignalName(funcName) {
  const point = funcName.indexOf(".");
  if (point > 0 && funcName.length - point - 1 >= 2) {
    return funcName.slice(0, point + 1) + "on" + funcName.charAt(point + 1).toUpperCase() +
        funcName.slice(point + 2);
  }
  return funcName;
}

function sendHidePopupMenuEvent(event) {
  channel.call("winhelper.hidePopupMenu", () => {}, []);
}

const channel = {
  call: (nativeFuncName, callback, args) => {
    // Only while debugging: each line is one more message to the program.
    if (typeof channelCallLog !== "undefined" && channelCallLog) {
      console.log(`channel.call() func: ${nativeFuncName}`, ",args:", args);
    }
    const name = normalizeMethodName(nativeFuncName);
    if (typeof window[name] !== "function") {
      console.error(`channel.call() Cannot find call(${name})`);
      return;
    }

    switch (name) {
      case "winhelper.popupMenu":
        // The next click anywhere closes the native menu.
        setTimeout(() => document.addEventListener("click", sendHidePopupMenuEvent, true), 0);
        break;
      case "player.setFavour":
        if (Array.isArray(args)) {
          args = args.map(parseInt);
        }
        break;
      case "winhelper.hidePopupMenu":
        document.removeEventListener("click", sendHidePopupMenuEvent, true);
        break;
      case "os.checkNativeSupportFonts":
        args = [args];
        break;
      case "storage.clearCache":
        if (Array.isArray(args) && args.length === 1 && args[0] === null) {
          args = [[]];
        }
        break;
    }

    if (eventAnsweredQueries.includes(name)) {
      singletonSignalConnections[normalizeSignalName(name)] = callback;
      window[name](JSON.stringify(args));
      return;
    }
    const id = window[name](JSON.stringify(args));
    cbMap[id] = callback;
  },

  registerCall: (signalName, callback) => {
    const name = normalizeMethodName(signalName);
    if (!(name in signalConnections)) {
      signalConnections[name] = [];
    }
    signalConnections[name].push(callback);
  },

  encodeAnonymousId: (id) => window.encodeAnonymousId(id),
  encodeAnonymousId2: (id) => window.encodeAnonymousId2(id),
  encryptId: (docId) => window.encryptId(docId),
  serialData: (data) => window.serialData(data),
  serialData2: (data) => window.serialData2(data),
};

function onCallReturn(callId, payloadStr) {
  const callback = cbMap[callId];
  if (callback === undefined) {
    return;
  }
  let payload;
  try {
    payload = JSON.parse(payloadStr);
  } catch (error) {
    console.error(`onCallReturn(${callId}) JSON parse failed`);
    throw error;
  }
  if (Array.isArray(payload[0])) {
    console.info(`onCallReturn(${callId}) signature transform.`);
    payload = payload[0];
  }
  try {
    callback(...payload);
  } catch (error) {
    console.error(`onCallReturn(${callId}) callback runtime error`);
    throw error;
  }
}

function onSignalEmit(signalName, payloadStr) {
  let payload;
  try {
    payload = JSON.parse(payloadStr);
  } catch (error) {
    console.error(`onSignalEmit(${signalName}) JSON parse failed`);
    throw error;
  }
  let callbacks = [];
  if (signalName in signalConnections) {
    callbacks = signalConnections[signalName];
  } else if (signalName in singletonSignalConnections) {
    callbacks = [singletonSignalConnections[signalName]];
  }
  for (const callback of callbacks) {
    try {
      callback(...payload);
    } catch (error) {
      console.error(`onSignalEmit(${signalName}) callback(${callback.name}) runtime error`);
      throw error;
    }
  }
}
