// The web application's shell: own title bar, navigation, the current view, the player
// bar, keyboard, and the start-up order (restore the state, wire the parts, show the
// window).
import * as bridge from "./bridge.js";
import { store } from "./store.js";
import * as library from "./library.js";
import * as player from "./player.js";
import * as lyrics from "./lyrics.js";
import * as downloads from "./downloads.js";
import * as settings from "./settings.js";
import { mountToasts } from "./components/toast.js";
import { mountPlayerBar } from "./components/player_bar.js";
import { el } from "./util.js";
import * as songsView from "./views/songs.js";
import * as artistsView from "./views/artists.js";
import * as albumsView from "./views/albums.js";
import * as foldersView from "./views/folders.js";
import * as queueView from "./views/queue.js";
import * as lyricsView from "./views/lyrics.js";
import * as downloadsView from "./views/downloads.js";
import * as settingsView from "./views/settings.js";
import * as welcomeView from "./views/welcome.js";

const VIEWS = {
  songs: songsView, artists: artistsView, albums: albumsView, folders: foldersView, queue: queueView,
  lyrics: lyricsView, downloads: downloadsView, settings: settingsView, welcome: welcomeView,
};
const LIBRARY_VIEWS = new Set(["songs", "artists", "albums", "folders"]);
const NAV = [
  { heading: "Library" },
  { view: "songs", label: "Songs", icon: "\u266a" },
  { view: "artists", label: "Artists", icon: "\u263a" },
  { view: "albums", label: "Albums", icon: "\u25a6" },
  { view: "folders", label: "Folders", icon: "\u25a4" },
  { heading: "Listening" },
  { view: "queue", label: "Play queue", icon: "\u2261", badge: (s) => s.queue.length || "" },
  { view: "lyrics", label: "Lyrics", icon: "\u275d" },
  { view: "downloads", label: "Downloads", icon: "\u2913", badge: (s) => s.downloads.filter((d) => d.status === "running").length || "" },
  { view: "settings", label: "Settings", icon: "\u2699" },
];

function placeWindow() {
  const available = { width: screen.availWidth || 1000, height: screen.availHeight || 680 };
  const size = { width: Math.min(1000, available.width), height: Math.min(680, available.height) };
  bridge.send("winhelper.initMainWindow", []);
  bridge.send("winhelper.setWindowTitle", ["Tune Garden"]);
  bridge.send("winhelper.setWindowSizeLimit", [{ x: Math.min(800, size.width), y: Math.min(560, size.height) }, {}]);
  bridge.send("winhelper.setWindowPosition", [{
    x: (screen.availLeft || 0) + Math.floor((available.width - size.width) / 2),
    y: (screen.availTop || 0) + Math.floor((available.height - size.height) / 2),
    width: size.width, height: size.height,
  }]);
}

async function toggleMaximized() {
  try {
    const [info] = await bridge.call("winhelper.getWindowInfo", ["status"], { timeout: 2000 });
    bridge.send("winhelper.showWindow", [info && info.status === "maximize" ? "restore" : "maximize"]);
  } catch (error) {
    bridge.send("winhelper.showWindow", ["maximize"]);
  }
}

async function closeWindow() {
  if (store.state.features.trayOn) {
    bridge.send("winhelper.showWindow", ["hide"]);
    return;
  }
  await store.save();
  bridge.send("winhelper.destroyWindow", []);
}

function buildTitleBar() {
  const search = el("input", {
    type: "search", class: "search", test: "search", placeholder: "Search songs, artists, albums",
    "aria-label": "Search", spellcheck: "false",
    oninput: () => {
      if (!LIBRARY_VIEWS.has(store.state.view)) store.dispatch("setView", "songs");
      store.dispatch("setSearch", search.value);
    },
    onkeydown: (event) => {
      if (event.key === "Escape") {
        search.value = "";
        store.dispatch("setSearch", "");
        search.blur();
      } else if (event.key === "Enter" || event.key === "ArrowDown") {
        event.preventDefault();
        if (current && current.focus) current.focus();
      }
    },
  });
  const offline = el("span", { class: "offline", test: "offline", hidden: true }, "Offline");
  const bar = el("header", { class: "titlebar", test: "title-bar" },
    el("div", { class: "brand" }, el("span", { class: "logo" }, "\u266b"), el("span", { class: "name" }, "Tune Garden")),
    offline,
    el("div", { class: "search-box" }, search),
    el("div", { class: "window-buttons" },
      el("button", { test: "win-min", title: "Minimize", "aria-label": "Minimize", onclick: () => bridge.send("winhelper.showWindow", ["minimize"]) }, "\u2013"),
      el("button", { test: "win-max", title: "Maximize", "aria-label": "Maximize", onclick: toggleMaximized }, "\u25a1"),
      el("button", { test: "win-close", class: "close", title: "Close", "aria-label": "Close", onclick: closeWindow }, "\u2715")));
  // The window manager takes the pointer over from a press on the bar.
  bar.addEventListener("mousedown", (event) => {
    if (event.button === 0 && event.detail === 1 && !event.target.closest("button, input")) {
      bridge.send("winhelper.dragWindow", []);
    }
  });
  bar.addEventListener("dblclick", (event) => {
    if (!event.target.closest("button, input")) toggleMaximized();
  });
  return { bar, search, offline };
}

function buildNav() {
  const nav = el("nav", { class: "sidebar", "aria-label": "Views" });
  const items = new Map();
  for (const entry of NAV) {
    if (entry.heading) {
      nav.appendChild(el("div", { class: "nav-heading" }, entry.heading));
      continue;
    }
    const badge = el("span", { class: "badge" });
    const button = el("button", { class: "nav-item", test: `nav-${entry.view}`, onclick: () => store.dispatch("setView", entry.view) },
      el("span", { class: "icon", "aria-hidden": "true" }, entry.icon), el("span", { class: "label" }, entry.label), badge);
    items.set(entry.view, { button, badge, entry });
    nav.appendChild(button);
  }
  return {
    nav,
    update(state) {
      for (const [view, { button, badge, entry }] of items) {
        const on = view === state.view;
        button.classList.toggle("active", on);
        if (on) button.setAttribute("aria-current", "page");
        else button.removeAttribute("aria-current");
        if (entry.badge) badge.textContent = String(entry.badge(state));
      }
    },
  };
}

let current = null;
let currentName = null;

function showView(name, viewRoot) {
  if (name === currentName) return;
  if (current && current.destroy) current.destroy();
  viewRoot.replaceChildren();
  const host = el("section", { class: `view view-${name}`, test: `view-${name}` });
  viewRoot.appendChild(host);
  currentName = name;
  current = VIEWS[name].mount(host);
  document.body.dataset.view = name;
  current.update(store.state, new Set([...Object.keys(store.state), "init"]));
}

function keyboard(search) {
  document.addEventListener("keydown", (event) => {
    const target = event.target;
    const typing = target.closest && target.closest("input, textarea, select, [contenteditable]");
    if ((event.ctrlKey || event.metaKey) && event.key.toLowerCase() === "f") {
      event.preventDefault();
      search.focus();
      search.select();
      return;
    }
    if (typing || document.querySelector(".veil")) return;
    if (event.key === " " && !target.closest("button")) {
      event.preventDefault();
      player.togglePlay();
    } else if (event.key === "ArrowLeft" || event.key === "ArrowRight") {
      if (target.closest(".slider")) return;
      event.preventDefault();
      const forward = event.key === "ArrowRight";
      if (event.ctrlKey) {
        if (forward) player.next(); else player.prev();
      } else {
        player.seek(player.positionNow() + (forward ? 5 : -5));
      }
    }
  });
}

async function startApp() {
  placeWindow();
  const app = document.getElementById("app");
  const { bar, search, offline } = buildTitleBar();
  const { nav, update: updateNav } = buildNav();
  const viewRoot = el("main", { class: "content", id: "view-root" });
  const playerBar = el("footer", { class: "player-bar", test: "player-bar" });
  const toasts = el("div", { class: "toasts", "aria-live": "polite" });
  const grip = el("div", { class: "grip", "aria-hidden": "true" });
  grip.addEventListener("mousedown", (event) => {
    if (event.button === 0) bridge.send("winhelper.sizeWindow", ["bottomright"]);
  });
  app.replaceChildren(bar, el("div", { class: "middle" }, nav, viewRoot), playerBar, toasts, grip);
  mountToasts(toasts);
  const bottom = mountPlayerBar(playerBar);

  await store.restore();
  search.value = "";
  await settings.applyStorage(store.state.downloadFolder, store.state.cacheCapacity);
  library.start();
  player.start();
  lyrics.start();
  downloads.start();
  settings.probeFeatures({
    playpause: () => player.togglePlay(),
    next: () => player.next(),
    prev: () => player.prev(),
    volup: () => player.setVolume(store.state.volume + 0.1),
    voldown: () => player.setVolume(store.state.volume - 0.1),
  });
  keyboard(search);

  // A library that has songs already needs no welcome.
  const offFirstLoad = store.subscribe((state, keys) => {
    if (keys.has("libraryLoaded")) {
      offFirstLoad();
      if (state.songs.length && !state.welcomed) store.dispatch("welcomeDone");
    }
  });
  const route = (state) => (state.welcomed ? state.view : "welcome");
  store.subscribe((state, keys) => {
    const name = route(state);
    if (name !== currentName) {
      showView(name, viewRoot);
    } else if (current) {
      current.update(state, keys);
    }
    updateNav(state);
    bottom.update(state);
    offline.hidden = state.online;
  });
  showView(route(store.state), viewRoot);
  updateNav(store.state);
  bottom.update(store.state);

  // The window shows now; a file named on the command line arrives after this.
  bridge.send("winhelper.loadingFinished", []);
  document.body.dataset.ready = "true";
}

startApp().catch((error) => {
  console.error("start failed", error);
  document.body.dataset.ready = "failed";
  document.getElementById("app").textContent = `Tune Garden could not start: ${error.message}`;
});
