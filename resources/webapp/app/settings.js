// Settings that live on the native side: the download folder and song cache (storage),
// skins, autostart, default player, tray icon and hotkeys. Each of the last group is
// offered only once its native methods answer.
import * as bridge from "./bridge.js";
import { store } from "./store.js";
import { toast } from "./components/toast.js";

export const HOTKEY_ACTIONS = {
  playpause: "Play / pause",
  next: "Next song",
  prev: "Previous song",
  volup: "Volume up",
  voldown: "Volume down",
};

const APP_NAME = "tune-garden";

export async function applyStorage(downloadFolder, capacity) {
  try {
    const [folder] = await bridge.call("storage.init", [downloadFolder || "", Number(capacity) || 1, ""]);
    store.dispatch("setStorage", { downloadFolder: downloadFolder || "", cacheCapacity: Number(capacity) || 1, downloadDir: folder || "" });
    return true;
  } catch (error) {
    toast(`The storage settings could not be applied: ${error.message}`, "error");
    return false;
  }
}

export async function clearCache() {
  try {
    const [ok] = await bridge.request("storage.clearCache", [null], "storage.onclearcache", () => true, 30000);
    toast(ok ? "The song cache is empty now." : "The song cache could not be cleared.", ok ? "info" : "error");
  } catch (error) {
    toast(`The song cache could not be cleared: ${error.message}`, "error");
  }
}

export async function setAutoRun(on) {
  await bridge.call(on ? "app.setAutoRun" : "app.cancelAutoRun", on ? [APP_NAME, ""] : [APP_NAME]);
  const [state] = await bridge.call("app.getAutoRunState", [APP_NAME]);
  store.dispatch("setFeature", { name: "autorunOn", on: !!state });
}

export async function setDefaultPlayer(on) {
  await bridge.call(on ? "app.registerDefaultClient" : "app.unRegisterDefaultClient", []);
  const [state] = await bridge.call("app.isRegisterDefaultClient", []);
  store.dispatch("setFeature", { name: "defaultPlayerOn", on: !!state });
}

export async function setTray(on) {
  await bridge.call(on ? "tray_icon.install" : "tray_icon.uninstall", []);
  const [state] = await bridge.call("tray_icon.wasInstall", []);
  store.dispatch("setFeature", { name: "trayOn", on: !!state });
}

export function registerHotkey(action, keys) {
  store.dispatch("setHotkey", { action, keys });
  if (keys && keys.length) bridge.send("winhelper.registerHotkey", [action, keys, true]);
  else bridge.send("winhelper.unregisterHotkey", [action, true]);
}

export function loadSkin(name) {
  bridge.call("app.loadSkinPackets", ["default", name, {}]).then(([ok]) => {
    if (ok === false) toast(`The skin "${name}" could not be loaded.`, "error");
    else store.dispatch("setSkin", name);
  }, () => toast("Skins are not available in this version.", "error"));
}

// Asks each optional native part whether it is there, without changing anything.
export function probeFeatures(handlers) {
  const feature = (name, method, args, read) => bridge.call(method, args, { timeout: 2500 }).then((values) => {
    store.dispatch("setFeature", { name, on: true });
    if (read) store.dispatch("setFeature", { name: `${name}On`, on: !!values[0] });
  }, () => store.dispatch("setFeature", { name, on: false }));
  feature("app", "app.getAppStartType", []);
  feature("autorun", "app.getAutoRunState", [APP_NAME], true);
  feature("defaultPlayer", "app.isRegisterDefaultClient", [], true);
  feature("tray", "tray_icon.wasInstall", [], true);
  // The built-in skins come as { default: [{ name, info }] }: kept as name -> info.
  bridge.on("app.onqueryskinpackets", (packets) => {
    const skins = {};
    for (const skin of (packets && packets.default) || []) {
      if (skin && skin.name) skins[skin.name] = skin.info || "";
    }
    store.dispatch("setStorage", { skins });
  });
  feature("skins", "app.querySkinPackets", []);
  bridge.call("winhelper.unregisterHotkey", ["probe", true], { timeout: 2500 }).then(() => {
    store.dispatch("setFeature", { name: "hotkeys", on: true });
    for (const [action, keys] of Object.entries(store.state.hotkeys)) {
      if (keys && keys.length) bridge.send("winhelper.registerHotkey", [action, keys, true]);
    }
  }, () => store.dispatch("setFeature", { name: "hotkeys", on: false }));
  bridge.on("winhelper.onHotkey", (action) => handlers[action] && handlers[action]());
  bridge.on("winhelper.onRegisterHotkeyResult", (action, global, code) => {
    if (code) toast(`The shortcut for "${HOTKEY_ACTIONS[action] || action}" is taken by another program.`, "error");
  });
  const online = (on) => store.dispatch("setOnline", !!on);
  bridge.on("app.onnetstatus", online);
  bridge.on("os.onisonline", online);
  bridge.call("os.isOnLine", [], { timeout: 2500 }).then(([on]) => online(on !== false), () => {});
  if (store.state.skin) loadSkin(store.state.skin);
}

// The native folder dialog; resolves with the chosen folder or null.
export async function chooseFolder(title) {
  const keyword = bridge.uniqueId("dir");
  const answer = bridge.once("app.onselectsystemfile", (ok, word) => word === keyword, 30 * 60 * 1000);
  bridge.call("app.selectSystemDir", [keyword, title, "", ""], { timeout: 30 * 60 * 1000 }).catch(() => {});
  try {
    const [ok, , path] = await answer;
    return ok && path ? String(path).replace(/(.)\/$/, "$1") : null;
  } catch (error) {
    return null;
  }
}
