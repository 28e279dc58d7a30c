// Playback: the play queue and the one media player behind "audioplayer". Every command
// carries a play id of the page's own; events for another id are old news and ignored.
import * as bridge from "./bridge.js";
import { store } from "./store.js";
import { toast } from "./components/toast.js";

const ERROR_PAUSE_MS = 1500;
let serial = 0;
let history = [];
let failStreak = 0;
let skipTimer = null;

function nextId(prefix) {
  serial += 1;
  return `${prefix}-${serial}`;
}

function current() {
  const { queue, queueIndex } = store.state;
  return queueIndex >= 0 && queueIndex < queue.length ? queue[queueIndex] : null;
}

export function currentSong() {
  return current();
}

function startOffset(song) {
  return song && song.start ? song.start / 1000 : 0;
}

function trackInfo(song, playId) {
  if (song.url) {
    // A stream: the player fetches it (and keeps a copy in the song cache).
    return {
      type: 4, musicurl: song.url, songId: song.id, playId, bitrate: "", md5: "",
      format: (song.url.split("?")[0].split(".").pop() || "mp3").toLowerCase(),
    };
  }
  return {
    type: 0, path: song.file, songId: song.id, playId,
    duration: song.duration ? song.duration / 1000 : 0, starttime: String(song.start || 0),
  };
}

// Plays the queue entry at index.
export function playIndex(index) {
  const { queue } = store.state;
  if (index < 0 || index >= queue.length) {
    return;
  }
  clearTimeout(skipTimer);
  const song = queue[index];
  const playId = nextId("play");
  const previous = store.state.queueIndex;
  if (previous >= 0 && previous !== index) {
    history.push(previous);
    if (history.length > 200) {
      history.shift();
    }
  }
  store.dispatch("setQueueIndex", index);
  store.dispatch("player", {
    playId, state: "loading", position: 0, at: performance.now(),
    duration: song.duration ? song.duration / 1000 : 0, error: "",
  });
  bridge.send("audioplayer.load", [playId, trackInfo(song, playId)]);
  bridge.send("player.setInfo", [{
    songName: song.title, artistName: song.artist, albumName: song.album, url: song.url || "",
  }]);
  bridge.send("audioplayer.play", [playId, nextId("resume")]);
}

// Replaces the queue with songs and plays the one at index.
export function playSongs(songs, index = 0) {
  if (!songs.length) {
    return;
  }
  history = [];
  store.dispatch("setQueue", { queue: songs.slice(), queueIndex: -1 });
  playIndex(Math.max(0, Math.min(index, songs.length - 1)));
}

export function enqueue(songs) {
  const { queue, queueIndex } = store.state;
  store.dispatch("setQueue", { queue: queue.concat(songs), queueIndex });
  toast(songs.length === 1 ? `"${songs[0].title}" added to the queue.` : `${songs.length} songs added to the queue.`);
}

export function insertNext(songs) {
  const { queue, queueIndex } = store.state;
  const at = queueIndex + 1;
  const next = queue.slice(0, at).concat(songs, queue.slice(at));
  store.dispatch("setQueue", { queue: next, queueIndex });
  return at;
}

export function removeFromQueue(indices) {
  const drop = new Set(indices);
  const { queue, queueIndex } = store.state;
  const next = queue.filter((_, i) => !drop.has(i));
  let index = queueIndex;
  if (drop.has(queueIndex)) {
    index = -1;
    stop();
  } else {
    index -= indices.filter((i) => i < queueIndex).length;
  }
  history = [];
  store.dispatch("setQueue", { queue: next, queueIndex: index });
}

export function moveInQueue(from, to) {
  const { queue, queueIndex } = store.state;
  if (from === to || from < 0 || from >= queue.length) {
    return;
  }
  const next = queue.slice();
  const [song] = next.splice(from, 1);
  const target = Math.max(0, Math.min(to, next.length));
  next.splice(target, 0, song);
  let index = queueIndex;
  if (queueIndex === from) {
    index = target;
  } else {
    if (from < queueIndex) index -= 1;
    if (target <= index) index += 1;
  }
  history = [];
  store.dispatch("setQueue", { queue: next, queueIndex: index });
}

export function clearQueue() {
  stop();
  history = [];
  store.dispatch("setQueue", { queue: [], queueIndex: -1 });
}

export function stop() {
  const { playId } = store.state.player;
  if (playId) {
    bridge.send("audioplayer.stop", [playId]);
  }
  store.dispatch("player", { playId: "", state: "stopped", position: 0, at: performance.now() });
}

export function togglePlay() {
  const { player, queueIndex, queue } = store.state;
  if (player.state === "playing") {
    bridge.send("audioplayer.pause", [player.playId, nextId("pause")]);
  } else if (player.state === "paused") {
    bridge.send("audioplayer.play", [player.playId, nextId("resume")]);
  } else if (queue.length) {
    playIndex(queueIndex >= 0 ? queueIndex : 0);
  }
}

function followingIndex(auto) {
  const { queue, queueIndex, shuffle, repeat } = store.state;
  if (!queue.length) {
    return -1;
  }
  if (auto && repeat === "one") {
    return queueIndex;
  }
  if (shuffle && queue.length > 1) {
    let pick = queueIndex;
    while (pick === queueIndex) {
      pick = Math.floor(Math.random() * queue.length);
    }
    return pick;
  }
  if (queueIndex + 1 < queue.length) {
    return queueIndex + 1;
  }
  return repeat === "off" && auto ? -1 : 0;
}

export function next(auto = false) {
  const index = followingIndex(auto);
  if (index < 0) {
    stop();
    return;
  }
  playIndex(index);
}

export function prev() {
  const { player, queueIndex, queue } = store.state;
  if (positionNow() > 3) {
    seek(0);
    return;
  }
  let index = history.length ? history.pop() : queueIndex - 1;
  if (index < 0) {
    index = queue.length - 1;
  }
  const before = history.slice();
  playIndex(index);
  history = before;
  if (player.state === "stopped" && !queue.length) {
    stop();
  }
}

export function positionNow() {
  const { player } = store.state;
  if (player.state !== "playing") {
    return player.position;
  }
  return Math.min(player.duration || Infinity, player.position + (performance.now() - player.at) / 1000);
}

export function seek(seconds) {
  const { player } = store.state;
  if (!player.playId) {
    return;
  }
  const target = Math.max(0, Math.min(seconds, player.duration || seconds));
  store.dispatch("player", { position: target, at: performance.now() });
  bridge.send("audioplayer.seek", [player.playId, nextId("seek"), target + startOffset(current())]);
}

export function setVolume(volume) {
  store.dispatch("setVolume", volume);
  bridge.send("audioplayer.setVolume", [store.state.player.playId, nextId("volume"), store.state.volume]);
  if (store.state.muted && volume > 0) {
    setMuted(false);
  }
}

export function setMuted(muted) {
  store.dispatch("setMuted", muted);
  bridge.send("audioplayer.mute", [muted]);
}

export function cycleRepeat() {
  const order = ["off", "all", "one"];
  store.dispatch("setRepeat", order[(order.indexOf(store.state.repeat) + 1) % order.length]);
  bridge.send("player.setPlayMode", [store.state.repeat]);
}

export function toggleShuffle() {
  store.dispatch("setShuffle", !store.state.shuffle);
}

function basename(path) {
  const name = String(path).split(/[\\/]/).pop() || String(path);
  return name.replace(/\.[^.]+$/, "") || name;
}

// A file from outside (the command line, a second start): plays it at once, after the
// song in hand, with its tags once they are read.
export function playFile(path) {
  const known = store.state.songs.find((s) => s.file === path);
  const song = known || { id: `file:${path}`, file: path, title: basename(path), artist: "", album: "", duration: 0 };
  const at = insertNext([song]);
  playIndex(at);
  if (!known) {
    const id = bridge.uniqueId("info");
    bridge.request("musiclibrary.readMusicInfo", [id, path, false], "music_library.onreadmusicinfo",
      (taskId) => taskId === id, 15000).then(([, , err, info]) => {
      if (err || !info) {
        return;
      }
      const queue = store.state.queue.map((s) => (s.id === song.id ? {
        ...s, title: info.title || s.title, artist: info.artist || "", album: info.album || "",
        duration: Number(info.duration) || s.duration,
      } : s));
      store.dispatch("setQueue", { queue, queueIndex: store.state.queueIndex });
    }, () => {});
  }
}

export function playUrl(url) {
  let parsed;
  try {
    parsed = new URL(url);
  } catch (error) {
    toast(`"${url}" is not an address that can be played.`, "error");
    return false;
  }
  if (!/^https?:$/.test(parsed.protocol)) {
    toast("Only http and https addresses can be played.", "error");
    return false;
  }
  const title = decodeURIComponent(parsed.pathname.split("/").pop() || parsed.host);
  const song = { id: `url:${url}`, url, title, artist: parsed.host, album: "", duration: 0 };
  playIndex(insertNext([song]));
  return true;
}

function loadErrorText(song, code) {
  const name = song ? `"${song.title}"` : "The song";
  switch (code) {
    case 4:
      return `${name} cannot be played: the file ${song && song.file ? song.file : ""} is missing.`;
    case 2:
      return `${name} cannot be played: the file is damaged or in a format that is not supported, or the stream stopped.`;
    case 10003:
      return `${name} cannot be played: its address is incomplete.`;
    default:
      return `${name} cannot be played (error ${code}).`;
  }
}

function onLoad(playId, info) {
  const { player } = store.state;
  if (playId !== player.playId || !info) {
    return;
  }
  const code = Number(info.code);
  const song = current();
  if (code === 0) {
    failStreak = 0;
    const duration = Number(info.duration) || 0;
    const patch = {};
    if (song && song.start) {
      // A cue-sheet track: the player holds the whole file.
      bridge.send("audioplayer.seek", [playId, nextId("seek"), startOffset(song)]);
    } else if (duration > 0) {
      patch.duration = duration;
    }
    store.dispatch("player", patch);
    return;
  }
  const text = loadErrorText(song, code);
  failStreak += 1;
  store.dispatch("player", { state: "error", error: text });
  toast(text, "error");
  // Go on with the next song, unless every song of the queue has just failed.
  if (failStreak < store.state.queue.length) {
    skipTimer = setTimeout(() => next(true), ERROR_PAUSE_MS);
  }
}

function onPlayState(playId, resumeId, state) {
  if (playId !== store.state.player.playId) {
    return;
  }
  if (state === 1) {
    store.dispatch("player", { state: "playing", at: performance.now() });
  } else if (state === 2) {
    store.dispatch("player", { state: "paused", position: positionNow() });
  }
}

function onProgress(playId, seconds) {
  const { player } = store.state;
  if (playId !== player.playId) {
    return;
  }
  const song = current();
  const position = Math.max(0, Number(seconds) - startOffset(song));
  if (song && song.start && song.duration && position >= song.duration / 1000) {
    next(true);
    return;
  }
  store.dispatch("player", { position, at: performance.now() });
}

function onEnd(playId) {
  if (playId !== store.state.player.playId) {
    return;
  }
  next(true);
}

export function start() {
  bridge.on("audio_player.onLoad", onLoad);
  bridge.on("audio_player.onPlayState", onPlayState);
  bridge.on("audio_player.onPlayProgress", onProgress);
  bridge.on("audio_player.onSeek", (playId, seekId, code, position) => onProgress(playId, position));
  bridge.on("audio_player.onEnd", onEnd);
  // Commands from the tray, the mini player, the desktop lyrics and the media keys.
  bridge.on("player.onaction", (action) => {
    if (action === "next") next();
    else if (action === "prev") prev();
    else if (action === "pause" && store.state.player.state === "playing") togglePlay();
    else if (action === "play" && store.state.player.state !== "playing") togglePlay();
  });
  bridge.on("player.onminivolumechange", (volume) => setVolume(Number(volume)));
  bridge.on("player.onrequestplay", (playId) => {
    const index = store.state.queue.findIndex((s) => s.id === playId);
    if (index >= 0) playIndex(index);
  });
  bridge.on("app.onplaylocalmusic", (path) => {
    if (path) playFile(path);
  });
  // The saved volume is the player's volume from the start.
  bridge.send("audioplayer.setVolume", ["", nextId("volume"), store.state.volume]);
  bridge.send("audioplayer.mute", [!!store.state.muted]);
  if (store.state.queueIndex >= 0) {
    const song = current();
    store.dispatch("player", { state: "stopped", duration: song && song.duration ? song.duration / 1000 : 0 });
  }
}
