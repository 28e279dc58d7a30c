// Artists, albums and folders: groups of the library read through its SQL (names in
// pinyin order), as a list or as a grid of covers. A click opens the group's songs.
import { store } from "../store.js";
import * as library from "../library.js";
import { VirtualList } from "./virtual_list.js";
import { el, coverUrl, placeholder, formatTime } from "../util.js";

export function mountGroups(root, { kind, title, grid = false }) {
  let groups = [];
  let shown = [];
  let loadedFor = null;
  const heading = el("h1", { test: "view-title" }, title);
  const count = el("span", { class: "count", test: "group-count" });
  root.append(el("div", { class: "view-header" }, el("div", { class: "heading" }, heading, count)));
  const body = el("div", { class: grid ? "group-grid" : "group-list", test: `${kind}-list` });
  const empty = el("div", { class: "empty" });
  root.append(body, empty);

  const open = (group) => store.dispatch("openFilter", { kind, value: group.name, label: group.name || `(unknown ${kind.slice(0, -1)})` });
  const TILE = 196;

  const list = new VirtualList(body, {
    rowHeight: grid ? 236 : 52,
    renderRow(row, item) {
      if (!grid) {
        renderListRow(row, item);
        return;
      }
      row.classList.add("tile-row");
      const tiles = item;
      while (row.children.length < tiles.length) row.appendChild(makeTile());
      for (let i = 0; i < row.children.length; i += 1) {
        const tile = row.children[i];
        tile.hidden = i >= tiles.length;
        if (i < tiles.length) fillTile(tile, tiles[i]);
      }
    },
  });
  let tilesPerRow = 4;
  if (grid) {
    // The grid lays its tiles out in rows of as many covers as fit.
    list.onResize = (width) => {
      const fit = Math.max(1, Math.floor((width || 800) / TILE));
      if (fit !== tilesPerRow) {
        tilesPerRow = fit;
        filter(store.state);
      }
    };
  }

  function renderListRow(row, group) {
    if (!row.firstChild) {
      row.classList.add("group-row");
      row.dataset.test = `${kind}-row`;
      row.setAttribute("role", "option");
      row.append(el("span", { class: "avatar" }), el("span", { class: "name" }), el("span", { class: "meta" }));
    }
    row.tgGroup = group;
    placeholder(row.children[0], group.name);
    row.children[1].textContent = group.name || `(unknown ${kind.slice(0, -1)})`;
    row.children[2].textContent = `${group.count} ${group.count === 1 ? "song" : "songs"} \u00b7 ${formatTime(group.total / 1000)}`;
  }

  function makeTile() {
    const img = el("img", { alt: "", loading: "lazy", draggable: "false" });
    img.addEventListener("error", () => { img.hidden = true; });
    img.addEventListener("load", () => { img.hidden = false; });
    return el("div", { class: "tile", role: "option", test: `${kind}-tile` },
      el("div", { class: "cover" }, img), el("div", { class: "name" }), el("div", { class: "meta" }));
  }

  function fillTile(tile, group) {
    tile.tgGroup = group;
    const cover = tile.children[0];
    placeholder(cover, group.name);
    const img = cover.firstChild;
    const src = coverUrl(group.dir, 180);
    if (img.dataset.src !== src) {
      img.hidden = true;
      img.dataset.src = src || "";
      if (src) img.src = src;
      else img.removeAttribute("src");
    }
    tile.children[1].textContent = group.name || "(unknown album)";
    tile.children[2].textContent = `${group.count} ${group.count === 1 ? "song" : "songs"}`;
  }

  body.addEventListener("click", (event) => {
    const target = event.target.closest(".tile, .group-row");
    if (target && target.tgGroup) open(target.tgGroup);
  });
  body.addEventListener("keydown", (event) => {
    if (event.key === "Enter" && shown.length) open(shown[0]);
  });

  function filter(state) {
    const words = state.search.trim().toLowerCase();
    shown = words ? groups.filter((g) => g.name.toLowerCase().includes(words)) : groups;
    if (grid) {
      const rows = [];
      for (let i = 0; i < shown.length; i += tilesPerRow) rows.push(shown.slice(i, i + tilesPerRow));
      list.setItems(rows);
    } else {
      list.setItems(shown);
    }
    count.textContent = `${shown.length}`;
    empty.hidden = shown.length > 0;
    empty.textContent = groups.length ? `Nothing matches "${state.search}".` : (state.libraryLoaded ? "Nothing here yet: add a music folder in Settings." : "Reading the library\u2026");
  }

  async function reload(state) {
    loadedFor = state.songs;
    try {
      groups = await library.loadGroups(kind);
    } catch (error) {
      groups = [];
      empty.textContent = `The library could not be read: ${error.message}`;
    }
    filter(store.state);
  }

  return {
    update(state, keys) {
      if (keys.has("songs") && state.songs !== loadedFor) {
        reload(state);
      } else if (keys.has("search")) {
        filter(state);
      }
    },
    focus: () => body.focus(),
    destroy: () => list.destroy(),
  };
}
