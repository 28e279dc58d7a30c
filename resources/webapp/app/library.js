// The local library as the page sees it: the songs read through the library's SQL, the
// folders it scans and watches, and the scan's progress from the library's events.
import * as bridge from "./bridge.js";
import { store } from "./store.js";
import { toast } from "./components/toast.js";

// Sort keys the page offers, each with the ORDER BY it stands for. Only these texts ever
// reach the SQL; names sort by the pinyin collation so Chinese names sort by reading.
// Letters compare without case (SQLite's lower() folds only ASCII), so "apple" and
// "Apple" and the reading "a" of 阿 sort together.
const name = (column, d) => `lower(${column}) COLLATE pinyin_${d}`;
const ORDER = {
  title: (d) => `${name("title", d)}, ${name("artist", "asc")}`,
  artist: (d) => `${name("artist", d)}, ${name("album", "asc")}, tracknumber, ${name("title", "asc")}`,
  album: (d) => `${name("album", d)}, tracknumber, ${name("title", "asc")}`,
  duration: (d) => `duration ${d === "asc" ? "ASC" : "DESC"}, ${name("title", "asc")}`,
  added: (d) => `rowid ${d === "asc" ? "ASC" : "DESC"}`,
};
export const SORT_KEYS = Object.keys(ORDER);

const COLUMNS = "id, file, title, artist, album, duration, starttime, parentdir, librarypath, tracknumber";
const FIRST_PAGE = 80;
const SQL_TIMEOUT_MS = 30000;

// A text as an SQL string literal: quotes doubled, so the text stays a value.
export function sqlText(text) {
  return `'${String(text).replace(/\u0000/g, "").replace(/'/g, "''")}'`;
}

export function sql(statement, timeout = SQL_TIMEOUT_MS) {
  const id = bridge.uniqueId("sql");
  return bridge.request("musiclibrary.execSql", [id, statement], "music_library.onexecsql",
    (result) => result && result.id === id, timeout)
    .then(([result]) => {
      if (result.error) {
        throw new Error("the library database refused the request");
      }
      return result.value || [];
    });
}

// ",A,B," as the library stores several artists, shown as "A / B".
export function artistText(raw) {
  if (!raw) {
    return "";
  }
  return String(raw).split(",").map((s) => s.trim()).filter(Boolean).join(" / ");
}

function toSong(row) {
  return {
    id: row.id,
    file: row.file,
    title: row.title || "",
    artist: artistText(row.artist),
    album: row.album || "",
    duration: Number(row.duration) || 0,
    start: Number(row.starttime) || 0,
    dir: row.parentdir || "",
    library: row.librarypath || "",
    track: Number(row.tracknumber) || 0,
  };
}

function orderBy(sort) {
  const key = ORDER[sort && sort.key] ? sort.key : "title";
  const dir = sort && sort.dir === "desc" ? "desc" : "asc";
  return ORDER[key](dir);
}

let loadSerial = 0;

// Reads the songs in the chosen order. A first small page is shown at once; the whole
// list follows in a second answer.
export async function loadSongs() {
  const serial = ++loadSerial;
  const order = orderBy(store.state.sort);
  const base = `SELECT ${COLUMNS} FROM track WHERE ignored=0 ORDER BY ${order}`;
  performance.mark("songs-query-start");
  try {
    const firstPage = sql(`${base} LIMIT ${FIRST_PAGE}`);
    const all = sql(base);
    // Whichever answer is not awaited below must not fail unheard.
    all.catch(() => {});
    const first = await firstPage;
    if (serial !== loadSerial) {
      return;
    }
    if (!store.state.libraryLoaded || first.length < FIRST_PAGE) {
      store.dispatch("setSongs", first.map(toSong));
    }
    if (first.length < FIRST_PAGE) {
      return;
    }
    const rows = await all;
    if (serial === loadSerial) {
      store.dispatch("setSongs", rows.map(toSong));
    }
  } catch (error) {
    if (serial === loadSerial) {
      toast(`The library could not be read: ${error.message}`, "error");
      store.dispatch("setSongs", store.state.songs);
    }
  }
}

// Groups for the artists, albums and folders views, read in the library's order.
export async function loadGroups(kind) {
  const column = { artists: "artist", albums: "album", folders: "parentdir" }[kind];
  const rows = await sql(`SELECT ${column} AS name, count(*) AS n, min(parentdir) AS dir, ` +
    `sum(duration) AS total FROM track WHERE ignored=0 GROUP BY ${column} ` +
    `ORDER BY lower(${column}) COLLATE pinyin_asc`);
  return rows.map((row) => ({
    key: row.name || "",
    name: kind === "artists" ? artistText(row.name) : (row.name || ""),
    count: Number(row.n) || 0,
    dir: row.dir || "",
    total: Number(row.total) || 0,
  }));
}

let reloadTimer = null;
function reloadSoon() {
  clearTimeout(reloadTimer);
  reloadTimer = setTimeout(loadSongs, 300);
}

// Scans a folder into the library; resolves with the number of songs it added.
export function scanFolder(folder) {
  return new Promise((resolve) => {
    let found = 0;
    store.dispatch("setScan", { folder, found: 0, done: false });
    const offProgress = bridge.on("music_library.onaddprogress", (path, count) => {
      if (path !== folder) {
        return;
      }
      found += Number(count) || 0;
      store.dispatch("setScan", { folder, found, done: false });
      reloadSoon();
    });
    const offEnd = bridge.on("music_library.onaddend", (result) => {
      if (!result || result.library !== folder) {
        return;
      }
      offProgress();
      offEnd();
      const readable = Array.isArray(result.dirs) && result.dirs.length > 0;
      const error = readable ? "" : `The folder "${folder}" cannot be read. Check that it exists and that you may open it.`;
      store.dispatch("setScan", { folder, found, done: true, error });
      if (error) {
        toast(error, "error");
      } else {
        bridge.send("musiclibrary.observeLibrary", [folder]);
        // Files the scan had to leave out (names that are not valid text) are named.
        if (result.reason) {
          toast(result.reason, "error");
        }
      }
      loadSongs();
      resolve({ found, error });
    });
    bridge.send("musiclibrary.addLibrary", [folder, 20]);
  });
}

export async function addFolder(folder) {
  const path = String(folder || "").trim();
  if (!path) {
    return { found: 0, error: "Choose a folder first." };
  }
  const result = await scanFolder(path);
  if (!result.error) {
    store.dispatch("addFolder", path);
  }
  return result;
}

export async function removeFolder(folder) {
  store.dispatch("removeFolder", folder);
  bridge.send("musiclibrary.removeObserveLibrary", [folder]);
  try {
    await bridge.request("musiclibrary.removeLibrary", [folder], "music_library.onremovelibrary",
      (path) => path === folder, 30000);
  } catch (error) {
    toast(`The songs of "${folder}" could not be removed: ${error.message}`, "error");
  }
  loadSongs();
}

// Hides songs from the library, or deletes their files when asked to.
export async function removeSongs(songs, deleteFiles) {
  const items = songs.map((s) => ({ id: s.id, path: s.file, removefile: !!deleteFiles }));
  try {
    const [reason] = await bridge.request("musiclibrary.removeLibraryItems", [items],
      "music_library.onremovelibraryitems", () => true, 30000);
    const failed = (reason && reason.fail) || [];
    if (failed.length) {
      toast(`${failed.length} song(s) could not be removed.`, "error");
    }
  } catch (error) {
    toast(`Removing failed: ${error.message}`, "error");
  }
  loadSongs();
}

export function start() {
  bridge.on("music_library.onobserveLibrary", reloadSoon);
  // A watched folder reports a file it cannot import (its name is not valid text).
  bridge.on("music_library.onaddprogress", (path, count, reason) => {
    if (reason) {
      toast(reason, "error");
    }
  });
  store.subscribe((state, keys) => {
    if (keys.has("sort")) {
      loadSongs();
    }
  });
  // Watch the folders again and pick up what changed while the program was not running.
  for (const folder of store.state.folders) {
    bridge.send("musiclibrary.observeLibrary", [folder]);
  }
  loadSongs();
}

export function rescanAll() {
  return store.state.folders.reduce((chain, folder) => chain.then(() => scanFolder(folder)), Promise.resolve());
}
