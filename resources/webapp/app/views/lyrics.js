// The lyrics view: large centred lines, the current one highlighted and kept in the
// middle. The position is followed per animation frame without building any element.
import { store } from "../store.js";
import * as player from "../player.js";
import { lineAt } from "../lyrics.js";
import { el, clearChildren } from "../util.js";

const FONTS = ["Noto Sans", "Noto Serif", "DejaVu Sans", "Liberation Sans"];

export function mount(root) {
  const heading = el("h1", { test: "view-title" }, "Lyrics");
  const songLine = el("span", { class: "count", test: "lyrics-song" });
  const stage = el("div", { class: "lyrics-stage", test: "lyrics-stage" });
  const track = el("div", { class: "lyrics-track" });
  const message = el("div", { class: "lyrics-message", test: "lyrics-message" });
  stage.append(track, message);
  const panel = el("div", { class: "lyrics-panel", test: "lyrics-settings" });
  root.append(el("div", { class: "view-header" }, el("div", { class: "heading" }, heading, songLine)),
    el("div", { class: "lyrics-body" }, stage, panel));

  let lines = [];
  let offsets = [];
  let current = -2;
  let frame = 0;
  let renderedFor = null;

  function build(state) {
    lines = state.lyrics.lines;
    renderedFor = state.lyrics;
    clearChildren(track);
    for (const line of lines) {
      track.appendChild(el("p", { class: "lyric-line", test: "lyric-line" }, line.text || "\u00a0"));
    }
    offsets = [];
    current = -2;
    // Read the geometry once; the frames after only write.
    requestAnimationFrame(() => {
      offsets = Array.from(track.children, (p) => p.offsetTop + p.offsetHeight / 2);
      current = -2;
    });
    const status = state.lyrics.status;
    message.hidden = lines.length > 0;
    message.textContent = status === "loading" ? "Looking for lyrics\u2026"
      : status === "missing" ? "No lyrics for this song. Put a .lrc file with the same name next to the song to see them here."
        : "Play a song to see its lyrics.";
  }

  function follow() {
    frame = requestAnimationFrame(follow);
    if (!lines.length || !offsets.length) return;
    const index = lineAt(lines, player.positionNow());
    if (index === current) return;
    const old = track.children[current];
    if (old) {
      old.classList.remove("current");
      old.removeAttribute("data-current");
    }
    current = index;
    const line = track.children[index];
    if (line) {
      line.classList.add("current");
      line.dataset.current = "true";
    }
    const center = stage.clientHeight / 2;
    const y = index >= 0 ? offsets[index] : 0;
    track.style.transform = `translateY(${Math.round(center - y)}px)`;
  }
  frame = requestAnimationFrame(follow);

  function buildPanel(state) {
    clearChildren(panel);
    const prefs = state.lyricPrefs;
    if (!state.features.nativeWindows) {
      panel.appendChild(el("p", { class: "hint", test: "lyrics-native-missing" },
        "Desktop lyrics and the mini player are not available in this version."));
      return;
    }
    const set = (patch) => store.dispatch("lyricPrefs", patch);
    const toggle = (label, key, test) => el("label", { class: "switch" },
      el("input", { type: "checkbox", test, checked: !!prefs[key], onchange: (e) => set({ [key]: e.target.checked }) }), label);
    panel.append(
      el("h2", {}, "Desktop lyrics"),
      toggle("Show desktop lyrics", "desktop", "toggle-desktop-lyrics"),
      toggle("Show mini player", "mini", "toggle-mini-player"),
      toggle("Lock position", "lock", "toggle-lyrics-lock"),
      el("label", { class: "field" }, "Lines", el("select", {
        test: "lyrics-lines", onchange: (e) => set({ singleLine: e.target.value === "1" }),
      }, el("option", { value: "1", selected: prefs.singleLine }, "One line"),
      el("option", { value: "2", selected: !prefs.singleLine }, "Two lines"))),
      el("label", { class: "field" }, "Alignment", el("select", {
        test: "lyrics-align", onchange: (e) => set({ align: e.target.value }),
      }, ["left", "center", "right"].map((a) => el("option", { value: a, selected: prefs.align === a }, a)))),
      el("label", { class: "field" }, "Font", el("select", {
        test: "lyrics-font", onchange: (e) => set({ font: e.target.value }),
      }, FONTS.map((f) => el("option", { value: f, selected: prefs.font === f }, f)))),
      el("label", { class: "field" }, "Size", el("input", {
        type: "number", min: "12", max: "72", value: String(prefs.fontSize), test: "lyrics-size",
        onchange: (e) => set({ fontSize: Math.max(12, Math.min(72, Number(e.target.value) || 28)) }),
      })),
      el("label", { class: "field" }, "Colour", el("input", {
        type: "color", value: prefs.baseColor, test: "lyrics-color", onchange: (e) => set({ baseColor: e.target.value }),
      })),
      el("label", { class: "field" }, "Sung colour", el("input", {
        type: "color", value: prefs.playedColor, test: "lyrics-played-color", onchange: (e) => set({ playedColor: e.target.value }),
      })));
  }

  return {
    update(state, keys) {
      if (state.lyrics !== renderedFor) build(state);
      if (keys.has("features") || keys.has("lyricPrefs") || keys.has("init")) buildPanel(state);
      const song = state.queueIndex >= 0 ? state.queue[state.queueIndex] : null;
      songLine.textContent = song ? `${song.title}${song.artist ? ` \u2014 ${song.artist}` : ""}` : "";
    },
    destroy: () => cancelAnimationFrame(frame),
  };
}
