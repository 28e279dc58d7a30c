// The settings view: music folders, downloads and song cache, and the native options
// (skin, autostart, default player, tray icon, hotkeys) the program offers.
import { store } from "../store.js";
import * as library from "../library.js";
import * as settings from "../settings.js";
import { folderPicker } from "../components/folder_picker.js";
import { el, clearChildren } from "../util.js";

const CAPACITIES = [0.5, 1, 2, 5, 10];
const MODIFIERS = new Set([16, 17, 18, 224]);
const KEY_NAMES = { 16: "Shift", 17: "Ctrl", 18: "Alt", 224: "Meta", 32: "Space", 37: "\u2190", 38: "\u2191", 39: "\u2192", 40: "\u2193" };

function keysText(keys) {
  return (keys || []).map((k) => KEY_NAMES[k] || (k >= 112 && k <= 135 ? `F${k - 111}` : String.fromCharCode(k))).join(" + ");
}

export function mount(root) {
  root.append(el("div", { class: "view-header" }, el("div", { class: "heading" }, el("h1", { test: "view-title" }, "Settings"))));
  const page = el("div", { class: "settings" });
  root.append(page);

  // Music folders.
  const folderList = el("ul", { class: "folder-list", test: "folder-list" });
  const scanStatus = el("p", { class: "hint", test: "settings-scan-status", role: "status" });
  const picker = folderPicker({
    test: "folder", placeholder: "Add a music folder", action: "Add",
    onSubmit: async (folder) => {
      if (!folder) return;
      scanStatus.textContent = `Scanning ${folder}\u2026`;
      const result = await library.addFolder(folder);
      scanStatus.textContent = result.error || `${result.found} songs found in ${folder}.`;
      if (!result.error) picker.input.value = "";
    },
  });
  const rescan = el("button", { test: "rescan", onclick: () => library.rescanAll() }, "Scan again");
  page.append(el("section", {}, el("h2", {}, "Music folders"), folderList, picker.node, el("div", { class: "row" }, rescan), scanStatus));

  // Downloads and cache.
  const downloadInput = el("input", { type: "text", test: "download-folder", spellcheck: "false", "aria-label": "Download folder" });
  const capacity = el("select", { test: "cache-capacity", "aria-label": "Song cache size" },
    CAPACITIES.map((c) => el("option", { value: String(c) }, c < 1 ? `${c * 1024} MB` : `${c} GB`)));
  const saveStorage = async () => {
    if (await settings.applyStorage(downloadInput.value.trim(), capacity.value)) {
      storageStatus.textContent = "Saved.";
    }
  };
  capacity.addEventListener("change", saveStorage);
  const storageStatus = el("p", { class: "hint", test: "storage-status", role: "status" });
  page.append(el("section", {}, el("h2", {}, "Downloads and cache"),
    el("label", { class: "field wide" }, "Download folder", downloadInput,
      el("button", { test: "download-folder-save", onclick: saveStorage }, "Save")),
    el("label", { class: "field" }, "Song cache", capacity,
      el("button", { test: "cache-clear", onclick: settings.clearCache }, "Clear cache")),
    storageStatus));

  // Optional native parts.
  const optional = el("section", { test: "native-options" });
  page.append(optional);
  let recording = null;

  function buildOptional(state) {
    clearChildren(optional);
    const f = state.features;
    const rows = [];
    if (f.skins && state.skins && Object.keys(state.skins).length) {
      rows.push(el("div", { class: "skins", test: "skin-list" }, Object.keys(state.skins).map((name) => el("button", {
        class: `skin ${state.skin === name ? "on" : ""}`, test: `skin-${name}`, onclick: () => settings.loadSkin(name),
      }, name))));
    }
    const toggle = (label, on, test, run) => el("label", { class: "switch" },
      el("input", { type: "checkbox", checked: !!on, test, onchange: (e) => run(e.target.checked) }), label);
    if (f.autorun) rows.push(toggle("Start with the desktop", f.autorunOn, "autorun", settings.setAutoRun));
    if (f.defaultPlayer) rows.push(toggle("Open music files with Tune Garden", f.defaultPlayerOn, "default-player", settings.setDefaultPlayer));
    if (f.tray) rows.push(toggle("Show an icon in the tray (closing the window keeps playing)", f.trayOn, "tray", settings.setTray));
    if (f.hotkeys) {
      rows.push(el("h3", {}, "Global shortcuts"));
      for (const [action, label] of Object.entries(settings.HOTKEY_ACTIONS)) {
        const keys = state.hotkeys[action];
        rows.push(el("div", { class: "hotkey" }, el("span", {}, label),
          el("button", {
            test: `hotkey-${action}`, class: recording === action ? "recording" : "",
            onclick: () => { recording = action; buildOptional(store.state); },
          }, recording === action ? "Press the keys\u2026" : (keys && keys.length ? keysText(keys) : "Not set")),
          keys && keys.length ? el("button", { class: "link", onclick: () => settings.registerHotkey(action, []) }, "Clear") : null));
      }
    }
    if (rows.length) {
      optional.append(el("h2", {}, "Desktop"), ...rows);
    }
    optional.hidden = rows.length === 0;
  }

  document.addEventListener("keydown", onRecordKey, true);
  function onRecordKey(event) {
    if (!recording) return;
    event.preventDefault();
    event.stopPropagation();
    if (event.key === "Escape") {
      recording = null;
      buildOptional(store.state);
      return;
    }
    if (MODIFIERS.has(event.keyCode)) return;
    const keys = [];
    if (event.ctrlKey) keys.push(17);
    if (event.altKey) keys.push(18);
    if (event.shiftKey) keys.push(16);
    if (event.metaKey) keys.push(224);
    keys.push(event.keyCode);
    const action = recording;
    recording = null;
    settings.registerHotkey(action, keys);
  }

  return {
    update(state, keys) {
      picker.update(state);
      if (keys.has("folders") || keys.has("init")) {
        clearChildren(folderList);
        for (const folder of state.folders) {
          folderList.appendChild(el("li", { test: "folder-row" }, el("span", {}, folder),
            el("button", { class: "link", test: "folder-remove", onclick: () => library.removeFolder(folder) }, "Remove")));
        }
        if (!state.folders.length) folderList.appendChild(el("li", { class: "hint" }, "No folder yet."));
      }
      if (keys.has("init") || keys.has("downloadDir") || keys.has("cacheCapacity")) {
        downloadInput.value = state.downloadDir || state.downloadFolder;
        capacity.value = String(state.cacheCapacity);
      }
      if (keys.has("scan") && state.scan && !state.scan.done) {
        scanStatus.textContent = `Scanning ${state.scan.folder}\u2026 ${state.scan.found} songs found so far.`;
      }
      if (keys.has("init") || keys.has("features") || keys.has("skins") || keys.has("skin") || keys.has("hotkeys")) {
        buildOptional(state);
      }
    },
    destroy: () => document.removeEventListener("keydown", onRecordKey, true),
  };
}
