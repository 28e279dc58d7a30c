// The bottom bar: cover, title and artist, previous / play-pause / next, the seek bar
// with elapsed and total time, volume, and shortcuts to the lyrics.
import { store } from "../store.js";
import * as player from "../player.js";
import { slider } from "./slider.js";
import { setIcon } from "./icons.js";
import { el, formatTime, coverUrl, placeholder } from "../util.js";

export function mountPlayerBar(root) {
  const img = el("img", { alt: "", draggable: "false" });
  img.addEventListener("error", () => { img.hidden = true; });
  img.addEventListener("load", () => { img.hidden = false; });
  const cover = el("div", { class: "cover", test: "pb-cover" }, img);
  const title = el("div", { class: "title", test: "pb-title" });
  const artist = el("div", { class: "artist", test: "pb-artist" });
  const prev = el("button", { class: "round", test: "pb-prev", "aria-label": "Previous", onclick: () => player.prev() });
  const play = el("button", { class: "round big", test: "pb-play", "aria-label": "Play", onclick: () => player.togglePlay() });
  const next = el("button", { class: "round", test: "pb-next", "aria-label": "Next", onclick: () => player.next() });
  const elapsed = el("span", { class: "time", test: "pb-elapsed" }, "0:00");
  const total = el("span", { class: "time", test: "pb-total" }, "0:00");
  let previewing = false;
  const seek = slider({
    test: "pb-seek", label: "Position", step: 0.02,
    onInput: (f) => {
      previewing = true;
      elapsed.textContent = formatTime(f * store.state.player.duration);
    },
    onChange: (f) => {
      previewing = false;
      player.seek(f * store.state.player.duration);
    },
  });
  const mute = el("button", { class: "icon", test: "pb-mute", "aria-label": "Mute", onclick: () => player.setMuted(!store.state.muted) });
  const volume = slider({ test: "pb-volume", label: "Volume", onInput: (f) => player.setVolume(f), onChange: (f) => player.setVolume(f) });
  const shuffle = el("button", { class: "icon toggle", test: "pb-shuffle", "aria-label": "Shuffle", onclick: () => player.toggleShuffle() });
  const repeat = el("button", { class: "icon toggle", test: "pb-repeat", "aria-label": "Repeat", onclick: () => player.cycleRepeat() });
  const lyrics = el("button", { class: "icon", test: "pb-lyrics", "aria-label": "Lyrics", onclick: () => store.dispatch("setView", "lyrics") });
  const desktop = el("button", {
    class: "icon toggle", test: "pb-desktop-lyrics", "aria-label": "Desktop lyrics",
    onclick: () => store.dispatch("lyricPrefs", { desktop: !store.state.lyricPrefs.desktop }),
  });
  const mini = el("button", {
    class: "icon toggle", test: "pb-mini", "aria-label": "Mini player",
    onclick: () => store.dispatch("lyricPrefs", { mini: !store.state.lyricPrefs.mini }),
  });

  for (const [button, name] of [[prev, "prev"], [play, "play"], [next, "next"], [mute, "volume"], [shuffle, "shuffle"],
    [repeat, "repeat"], [lyrics, "lyrics"], [desktop, "desktop"], [mini, "mini"]]) {
    setIcon(button, name);
  }
  root.append(
    el("div", { class: "now" }, cover, el("div", { class: "text" }, title, artist)),
    el("div", { class: "center" }, el("div", { class: "controls" }, shuffle, prev, play, next, repeat),
      el("div", { class: "seek" }, elapsed, seek.node, total)),
    el("div", { class: "side" }, lyrics, desktop, mini, mute, volume.node));

  let coverFor = null;
  function paintTime() {
    const { duration } = store.state.player;
    const position = player.positionNow();
    if (!previewing) elapsed.textContent = formatTime(position);
    seek.set(duration ? position / duration : 0, `${formatTime(position)} of ${formatTime(duration)}`);
  }
  function tick() {
    if (store.state.player.state === "playing") paintTime();
    requestAnimationFrame(tick);
  }
  requestAnimationFrame(tick);

  function update(state) {
    const song = state.queueIndex >= 0 ? state.queue[state.queueIndex] : null;
    title.textContent = song ? song.title : "Nothing playing";
    artist.textContent = song ? (song.artist || song.album || "") : "Double-click a song to play it";
    root.dataset.state = state.player.state;
    root.dataset.playId = state.player.playId;
    const playing = state.player.state === "playing";
    setIcon(play, playing ? "pause" : "play");
    play.setAttribute("aria-label", playing ? "Pause" : "Play");
    play.disabled = !state.queue.length;
    prev.disabled = !state.queue.length;
    next.disabled = !state.queue.length;
    total.textContent = formatTime(state.player.duration);
    paintTime();
    volume.set(state.muted ? 0 : state.volume, `${Math.round(state.volume * 100)}%`);
    setIcon(mute, state.muted || state.volume === 0 ? "mute" : "volume");
    mute.setAttribute("aria-pressed", String(!!state.muted));
    shuffle.classList.toggle("on", state.shuffle);
    shuffle.setAttribute("aria-pressed", String(state.shuffle));
    repeat.classList.toggle("on", state.repeat !== "off");
    repeat.dataset.mode = state.repeat;
    repeat.title = `Repeat: ${state.repeat}`;
    const native = !!state.features.nativeWindows;
    desktop.hidden = !native;
    mini.hidden = !native;
    desktop.classList.toggle("on", !!state.lyricPrefs.desktop);
    mini.classList.toggle("on", !!state.lyricPrefs.mini);
    const key = song ? song.id : null;
    if (key !== coverFor) {
      coverFor = key;
      placeholder(cover, song ? (song.album || song.title) : "\u266b");
      const src = song ? coverUrl(song.dir, 96) : null;
      img.hidden = true;
      if (src) img.src = src;
      else img.removeAttribute("src");
    }
  }
  return { update };
}
