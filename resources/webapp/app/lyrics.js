// Lyrics of the song in hand: the sidecar ".lrc" (same folder, same base name) read
// through the storage methods, parsed, kept in the store and handed to the desktop
// lyrics window; the desktop lyrics and mini player settings go out as they change.
import * as bridge from "./bridge.js";
import { store } from "./store.js";

const TIME_TAG = /\[(\d{1,3}):(\d{1,2})(?:[.:](\d{1,3}))?\]/g;

// [{time, text}] in time order; an "[offset:ms]" tag moves every line (positive: earlier).
export function parseLrc(text) {
  const lines = [];
  let offset = 0;
  for (const raw of String(text || "").split(/\r?\n/)) {
    const offsetTag = raw.match(/^\s*\[offset:\s*([+-]?\d+)\s*\]/i);
    if (offsetTag) {
      offset = Number(offsetTag[1]) / 1000;
      continue;
    }
    const times = [];
    let rest = raw;
    TIME_TAG.lastIndex = 0;
    let match;
    let end = 0;
    while ((match = TIME_TAG.exec(raw)) !== null && match.index === end) {
      const fraction = match[3] ? Number(match[3]) / 10 ** match[3].length : 0;
      times.push(Number(match[1]) * 60 + Number(match[2]) + fraction);
      end = TIME_TAG.lastIndex;
    }
    if (!times.length) {
      continue;
    }
    rest = raw.slice(end).trim();
    for (const time of times) {
      lines.push({ time, text: rest });
    }
  }
  lines.sort((a, b) => a.time - b.time);
  return lines.map((line) => ({ time: Math.max(0, line.time - offset), text: line.text }));
}

// The line playing at `seconds`: the last one that has started, or -1.
export function lineAt(lines, seconds) {
  let low = 0;
  let high = lines.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (lines[mid].time <= seconds + 0.05) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

export function sidecarPath(file) {
  return String(file).replace(/\.[^./\\]+$/, "") + ".lrc";
}

let loadedFor = null;

async function loadFor(song) {
  const key = song ? song.id : null;
  if (key === loadedFor) {
    return;
  }
  loadedFor = key;
  if (!song) {
    store.dispatch("setLyrics", { songId: null, lines: [], status: "none" });
    return;
  }
  if (song.url || !song.file) {
    store.dispatch("setLyrics", { songId: key, lines: [], status: "missing" });
    bridge.send("player.setLRCEmpty", []);
    return;
  }
  store.dispatch("setLyrics", { songId: key, lines: [], status: "loading" });
  const id = bridge.uniqueId("lrc");
  let content = "";
  let err = 1;
  try {
    [, err, content] = await bridge.request("storage.readfromfile", [id, sidecarPath(song.file)],
      "storage.onreadfromfiledone", (taskId) => taskId === id, 8000);
  } catch (error) {
    err = 1;
  }
  if (loadedFor !== key) {
    return;
  }
  const lines = err === 0 ? parseLrc(content) : [];
  store.dispatch("setLyrics", { songId: key, lines, status: lines.length ? "ready" : "missing" });
  if (lines.length) {
    bridge.send("player.setLyrics", [{ lrc: content, krc: "" }]);
  } else {
    bridge.send("player.setLRCEmpty", []);
  }
}

function applyPrefs(prefs, previous) {
  const changed = (key) => !previous || previous[key] !== prefs[key];
  if (changed("desktop")) bridge.send("winhelper.setNativeWindowShow", ["desktop_lyrics", !!prefs.desktop, {}]);
  if (changed("mini")) bridge.send("winhelper.setNativeWindowShow", ["mini_player", !!prefs.mini, {}]);
  if (changed("singleLine")) bridge.send("player.setLineMode", [!!prefs.singleLine]);
  if (changed("lock")) bridge.send("player.setLock", [!!prefs.lock]);
  if (changed("align")) bridge.send("player.setTextAlign", [prefs.align, prefs.align]);
  if (changed("baseColor") || changed("playedColor")) {
    bridge.send("player.setLRCColor", [prefs.baseColor, prefs.baseColor, prefs.playedColor, prefs.playedColor]);
  }
  if (changed("font") || changed("fontSize")) {
    bridge.send("player.setLRCFont", [String(prefs.fontSize), "", prefs.font]);
  }
}

export function start() {
  const current = (state) => (state.queueIndex >= 0 ? state.queue[state.queueIndex] : null);
  store.subscribe((state, keys) => {
    if (keys.has("queue") || keys.has("queueIndex")) {
      loadFor(current(state));
    }
  });
  loadFor(current(store.state));
  // The native windows learn the saved settings once they answer at all.
  bridge.probe("winhelper.setNativeWindowShow", ["desktop_lyrics", !!store.state.lyricPrefs.desktop, {}]).then((on) => {
    store.dispatch("setFeature", { name: "nativeWindows", on });
    if (on) {
      applyPrefs(store.state.lyricPrefs, null);
      let previous = store.state.lyricPrefs;
      store.subscribe((state, keys) => {
        if (keys.has("lyricPrefs")) {
          applyPrefs(state.lyricPrefs, previous);
          previous = state.lyricPrefs;
        }
      });
    }
  });
  // The desktop lyrics window's own buttons.
  bridge.on("player.ondesktoplyricaction", (action) => {
    if (action === "close") store.dispatch("lyricPrefs", { desktop: false });
    else if (action === "lock") store.dispatch("lyricPrefs", { lock: true });
    else if (action === "unlock") store.dispatch("lyricPrefs", { lock: false });
    else if (action === "detail" || action === "setting") store.dispatch("setView", "lyrics");
  });
  bridge.on("player.onrequestchangetomain", () => {
    store.dispatch("lyricPrefs", { mini: false });
    bridge.send("winhelper.showWindow", ["restore"]);
  });
}
