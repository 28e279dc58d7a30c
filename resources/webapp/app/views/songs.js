// The songs view: every song of the library (or of one artist, album or folder) in a
// list that keeps only the rows on screen in the document.
import { store } from "../store.js";
import * as player from "../player.js";
import { VirtualList } from "../components/virtual_list.js";
import { showSongMenu } from "../song_actions.js";
import { el, formatTime } from "../util.js";

const ROW_HEIGHT = 40;
const COLUMNS = [
  { key: "title", label: "Title" },
  { key: "artist", label: "Artist" },
  { key: "album", label: "Album" },
  { key: "duration", label: "Time" },
];
const SORT_LABELS = { title: "Title", artist: "Artist", album: "Album", duration: "Duration", added: "Date added" };

const haystacks = new WeakMap();
function haystack(song) {
  let text = haystacks.get(song);
  if (text === undefined) {
    text = `${song.title}\n${song.artist}\n${song.album}`.toLowerCase();
    haystacks.set(song, text);
  }
  return text;
}

export function visibleSongs(state) {
  let songs = state.songs;
  const filter = state.filter;
  if (filter) {
    const field = { artists: "artist", albums: "album", folders: "dir" }[filter.kind];
    songs = songs.filter((s) => s[field] === filter.value);
  }
  const words = state.search.trim().toLowerCase().split(/\s+/).filter(Boolean);
  if (words.length) {
    songs = songs.filter((s) => {
      const text = haystack(s);
      return words.every((w) => text.includes(w));
    });
  }
  return songs;
}

export function mount(root) {
  let songs = [];
  let selected = new Set(store.state.selectedId ? [store.state.selectedId] : []);
  let anchor = -1;
  let playingId = null;

  const title = el("h1", { test: "view-title" });
  const count = el("span", { class: "count", test: "song-count" });
  const back = el("button", { class: "chip", test: "filter-clear", onclick: () => store.dispatch("clearFilter") },
    "\u2190 All songs");
  const playAll = el("button", { class: "primary", test: "play-all", onclick: () => player.playSongs(songs, 0) },
    "\u25b6 Play all");
  const shuffleAll = el("button", {
    test: "shuffle-all", onclick: () => {
      if (!store.state.shuffle) player.toggleShuffle();
      player.playSongs(songs, Math.floor(Math.random() * songs.length));
    },
  }, "Shuffle");
  const sortSelect = el("select", {
    test: "sort-select", "aria-label": "Sort by",
    onchange: () => store.dispatch("setSort", { key: sortSelect.value, dir: sortSelect.value === "added" ? "desc" : "asc" }),
  }, Object.entries(SORT_LABELS).map(([key, label]) => el("option", { value: key }, `Sort: ${label}`)));
  const header = el("div", { class: "view-header" }, el("div", { class: "heading" }, back, title, count),
    el("div", { class: "actions" }, sortSelect, playAll, shuffleAll));

  const columns = el("div", { class: "song-columns", role: "row" }, el("span", { class: "col-index" }, "#"),
    COLUMNS.map((c) => el("button", {
      class: `col col-${c.key}`, test: `sort-${c.key}`, role: "columnheader",
      onclick: () => {
        const sort = store.state.sort;
        store.dispatch("setSort", { key: c.key, dir: sort.key === c.key && sort.dir === "asc" ? "desc" : "asc" });
      },
    }, c.label)));
  const body = el("div", { class: "song-list", test: "song-list", "aria-label": "Songs" });
  const empty = el("div", { class: "empty", test: "songs-empty" });
  root.append(header, columns, body, empty);

  const list = new VirtualList(body, {
    rowHeight: ROW_HEIGHT,
    renderRow(row, song, index) {
      if (!row.firstChild) {
        row.classList.add("song-row");
        row.dataset.test = "song-row";
        row.setAttribute("role", "option");
        for (const name of ["index", "title", "artist", "album", "duration"]) {
          row.appendChild(el("span", { class: `col-${name}` }));
        }
      }
      const cells = row.children;
      row.dataset.id = song.id;
      cells[0].textContent = String(index + 1);
      cells[1].textContent = song.title;
      cells[2].textContent = song.artist;
      cells[3].textContent = song.album;
      cells[4].textContent = song.duration ? formatTime(song.duration / 1000) : "";
      row.classList.toggle("selected", selected.has(song.id));
      row.setAttribute("aria-selected", selected.has(song.id) ? "true" : "false");
      row.classList.toggle("playing", song.id === playingId);
    },
  });

  function indexOfEvent(event) {
    const row = event.target.closest(".vlist-row");
    return row ? Number(row.dataset.index) : -1;
  }

  function select(index, event) {
    const song = songs[index];
    if (!song) return;
    if (event && event.shiftKey && anchor >= 0) {
      selected = new Set(songs.slice(Math.min(anchor, index), Math.max(anchor, index) + 1).map((s) => s.id));
    } else if (event && (event.ctrlKey || event.metaKey)) {
      if (selected.has(song.id)) selected.delete(song.id);
      else selected.add(song.id);
      anchor = index;
    } else {
      selected = new Set([song.id]);
      anchor = index;
    }
    store.dispatch("select", song.id);
    list.refresh();
  }

  body.addEventListener("mousedown", (event) => {
    const index = indexOfEvent(event);
    if (index >= 0 && !(event.button === 2 && selected.has(songs[index].id))) select(index, event);
  });
  body.addEventListener("dblclick", (event) => {
    const index = indexOfEvent(event);
    if (index >= 0) player.playSongs(songs, index);
  });
  body.addEventListener("contextmenu", (event) => {
    event.preventDefault();
    const index = indexOfEvent(event);
    if (index < 0) return;
    const chosen = songs.filter((s) => selected.has(s.id));
    showSongMenu(chosen.length ? chosen : [songs[index]], songs, index, event.clientX, event.clientY);
  });
  body.addEventListener("keydown", (event) => {
    const current = songs.findIndex((s) => s.id === store.state.selectedId);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const next = Math.max(0, Math.min(songs.length - 1, current + (event.key === "ArrowDown" ? 1 : -1)));
      select(next, event.shiftKey ? event : null);
      list.scrollToIndex(next);
    } else if (event.key === "Home" || event.key === "End") {
      event.preventDefault();
      const next = event.key === "Home" ? 0 : songs.length - 1;
      select(next, null);
      list.scrollToIndex(next);
    } else if (event.key === "Enter" && current >= 0) {
      event.preventDefault();
      player.playSongs(songs, current);
    }
  });

  let painted = false;
  function render(state, keys) {
    if (keys.has("songs") || keys.has("filter") || keys.has("search")) {
      songs = visibleSongs(state);
      list.setItems(songs, { keepScroll: !keys.has("filter") });
      if (!painted && songs.length) {
        painted = true;
        // The frame after this one shows the rows.
        requestAnimationFrame(() => setTimeout(() => performance.mark("songs-first-rows"), 0));
      }
      if (keys.has("init")) {
        const index = songs.findIndex((s) => s.id === state.selectedId);
        if (index >= 0) list.scrollToIndex(index);
      }
    }
    const filter = state.filter;
    title.textContent = filter ? (filter.label || "(unknown)") : "Songs";
    back.hidden = !filter;
    count.textContent = `${songs.length} ${songs.length === 1 ? "song" : "songs"}`;
    playAll.disabled = songs.length === 0;
    shuffleAll.disabled = songs.length === 0;
    sortSelect.value = state.sort.key;
    for (const button of columns.querySelectorAll(".col")) {
      const key = button.className.match(/col-(\w+)/)[1];
      const on = state.sort.key === key;
      button.classList.toggle("sorted", on);
      button.dataset.dir = on ? state.sort.dir : "";
      button.setAttribute("aria-sort", on ? (state.sort.dir === "asc" ? "ascending" : "descending") : "none");
    }
    const current = state.queueIndex >= 0 ? state.queue[state.queueIndex] : null;
    const nowPlaying = current ? current.id : null;
    if (nowPlaying !== playingId) {
      playingId = nowPlaying;
      list.refresh();
    }
    if (!state.libraryLoaded) {
      empty.textContent = "Reading the library\u2026";
    } else if (!state.songs.length) {
      empty.replaceChildren(el("p", {}, "Your library is empty."),
        el("button", { class: "primary", test: "empty-add-folder", onclick: () => store.dispatch("setView", "settings") },
          "Add a music folder"),
        el("p", { class: "hint" }, "The folder is scanned and its songs appear here as they are found."));
    } else if (!songs.length) {
      empty.textContent = state.search ? `No song matches "${state.search}".` : "No songs here.";
    }
    empty.hidden = songs.length > 0;
  }

  return {
    update: render,
    focus: () => body.focus(),
    list,
    destroy: () => list.destroy(),
  };
}
