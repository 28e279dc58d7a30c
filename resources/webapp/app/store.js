// The page's one state object. It changes only through the named actions below; every
// change tells the listeners which keys moved. The keys in PERSISTED are written through
// the page storage methods and read back at the next start.
import * as bridge from "./bridge.js";

const STATE_FILE = "webapp/state.json";
const SAVE_DELAY_MS = 400;

const PERSISTED = [
  "view", "filter", "sort", "selectedId", "volume", "muted", "queue", "queueIndex",
  "shuffle", "repeat", "folders", "welcomed", "downloads", "lyricPrefs", "cacheCapacity",
  "downloadFolder", "skin", "hotkeys",
];

function initialState() {
  return {
    // Kept across starts.
    view: "songs",
    filter: null,
    sort: { key: "title", dir: "asc" },
    selectedId: null,
    volume: 0.8,
    muted: false,
    queue: [],
    queueIndex: -1,
    shuffle: false,
    repeat: "off",
    folders: [],
    welcomed: false,
    downloads: [],
    lyricPrefs: {
      desktop: false, mini: false, singleLine: false, lock: false, align: "center",
      font: "Noto Sans", fontSize: 28, baseColor: "#ffffff", playedColor: "#7fd3a0",
    },
    cacheCapacity: 1,
    downloadFolder: "",
    skin: "",
    hotkeys: {},
    // This run only.
    restored: false,
    songs: [],
    libraryLoaded: false,
    search: "",
    scan: null,
    player: { playId: "", state: "stopped", position: 0, duration: 0, at: 0, error: "" },
    lyrics: { songId: null, lines: [], status: "none" },
    features: {},
    downloadDir: "",
    online: true,
  };
}

const actions = {
  restore(state, saved) {
    const next = { restored: true };
    for (const key of PERSISTED) {
      if (saved && Object.prototype.hasOwnProperty.call(saved, key)) {
        next[key] = saved[key];
      }
    }
    // A download that was running when the page went away is paused now.
    if (Array.isArray(next.downloads)) {
      next.downloads = next.downloads.map((d) => (
        d.status === "running" ? { ...d, status: "paused", speed: 0 } : d));
    }
    return next;
  },
  setView: (state, view) => ({ view, filter: view === state.view ? state.filter : null }),
  openFilter: (state, filter) => ({ view: "songs", filter }),
  clearFilter: () => ({ filter: null }),
  setSort: (state, sort) => ({ sort }),
  select: (state, selectedId) => ({ selectedId }),
  setSearch: (state, search) => ({ search }),
  setSongs: (state, songs) => ({ songs, libraryLoaded: true }),
  setScan: (state, scan) => ({ scan }),
  addFolder: (state, folder) => (
    state.folders.includes(folder) ? {} : { folders: [...state.folders, folder] }),
  removeFolder: (state, folder) => ({ folders: state.folders.filter((f) => f !== folder) }),
  welcomeDone: () => ({ welcomed: true }),
  // Whole percent: the player cuts the fraction times 100 toward zero, so 0.6 must not
  // travel as 0.5999999999999999.
  setVolume: (state, volume) => ({ volume: Math.round(Math.max(0, Math.min(1, Number(volume) || 0)) * 100) / 100 }),
  setMuted: (state, muted) => ({ muted }),
  setQueue: (state, { queue, queueIndex }) => ({ queue, queueIndex }),
  setQueueIndex: (state, queueIndex) => ({ queueIndex }),
  setShuffle: (state, shuffle) => ({ shuffle }),
  setRepeat: (state, repeat) => ({ repeat }),
  player: (state, patch) => ({ player: { ...state.player, ...patch } }),
  setLyrics: (state, lyrics) => ({ lyrics }),
  lyricPrefs: (state, patch) => ({ lyricPrefs: { ...state.lyricPrefs, ...patch } }),
  upsertDownload(state, task) {
    const index = state.downloads.findIndex((d) => d.id === task.id);
    const downloads = state.downloads.slice();
    if (index < 0) {
      downloads.unshift(task);
    } else {
      downloads[index] = { ...downloads[index], ...task };
    }
    return { downloads };
  },
  removeDownload: (state, id) => ({ downloads: state.downloads.filter((d) => d.id !== id) }),
  setFeature: (state, { name, on }) => ({ features: { ...state.features, [name]: on } }),
  setStorage: (state, patch) => patch,
  setSkin: (state, skin) => ({ skin }),
  setHotkey: (state, { action, keys }) => ({ hotkeys: { ...state.hotkeys, [action]: keys } }),
  setOnline: (state, online) => ({ online }),
};

class Store {
  constructor() {
    this.state = initialState();
    this.listeners = new Set();
    this.saveTimer = null;
  }

  dispatch(name, payload) {
    const action = actions[name];
    if (!action) {
      throw new Error(`unknown action ${name}`);
    }
    const patch = action(this.state, payload) || {};
    const changed = Object.keys(patch).filter((key) => this.state[key] !== patch[key]);
    if (changed.length === 0) {
      return;
    }
    this.state = { ...this.state, ...patch };
    if (this.state.restored && changed.some((key) => PERSISTED.includes(key))) {
      this.scheduleSave();
    }
    const keys = new Set(changed);
    for (const listener of Array.from(this.listeners)) {
      try {
        listener(this.state, keys);
      } catch (error) {
        console.error("store listener failed", error);
      }
    }
  }

  subscribe(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  persisted() {
    const out = {};
    for (const key of PERSISTED) {
      out[key] = this.state[key];
    }
    return out;
  }

  scheduleSave() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.save(), SAVE_DELAY_MS);
  }

  // Resolves once the file is written (or the storage did not answer in time).
  save() {
    clearTimeout(this.saveTimer);
    this.saveTimer = null;
    const id = bridge.uniqueId("save");
    return bridge.request("storage.savetofile", [id, JSON.stringify(this.persisted()), "", STATE_FILE],
      "storage.onsavetofiledone", (taskId) => taskId === id, 3000)
      .then(([, err]) => err === 0, () => false);
  }

  // Reads the saved state; a first start (or an unreadable file) keeps the defaults.
  async restore() {
    const id = bridge.uniqueId("restore");
    let saved = null;
    try {
      const [, err, content] = await bridge.request("storage.readfromfile", [id, STATE_FILE],
        "storage.onreadfromfiledone", (taskId) => taskId === id, 5000);
      if (err === 0 && content) {
        saved = JSON.parse(content);
      }
    } catch (error) {
      console.warn("state not restored:", error.message);
    }
    this.dispatch("restore", saved);
    return saved !== null;
  }
}

export const store = new Store();
