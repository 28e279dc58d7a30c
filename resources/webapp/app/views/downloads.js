// The downloads view: add an address, follow progress and speed, pause, resume, cancel.
import { store } from "../store.js";
import * as downloads from "../downloads.js";
import * as player from "../player.js";
import { el, formatBytes, clearChildren } from "../util.js";

const STATUS = {
  running: "Downloading", paused: "Paused", done: "Finished", cancelled: "Cancelled", failed: "Failed",
};

export function mount(root) {
  const input = el("input", {
    type: "url", placeholder: "https://\u2026/song.mp3", test: "dl-url", "aria-label": "Address to download",
    onkeydown: (e) => { if (e.key === "Enter") submit(); },
  });
  const submit = () => {
    if (downloads.add(input.value)) input.value = "";
  };
  const folder = el("span", { class: "hint", test: "dl-folder" });
  root.append(el("div", { class: "view-header" }, el("div", { class: "heading" }, el("h1", { test: "view-title" }, "Downloads")),
    el("div", { class: "actions" }, el("button", { test: "dl-open-folder", onclick: downloads.openFolder }, "Open folder"))),
  el("div", { class: "add-bar" }, input,
    el("button", { test: "url-play", onclick: () => { if (player.playUrl(input.value.trim())) input.value = ""; } }, "Play"),
    el("button", { class: "primary", test: "dl-add", onclick: submit }, "Download")),
  folder);
  const body = el("div", { class: "download-list", test: "dl-list", role: "list" });
  const empty = el("div", { class: "empty" }, "Nothing downloaded yet. Paste the address of a song above to download it, or to play it at once.");
  root.append(body, empty);
  const rows = new Map();

  function row(download) {
    let node = rows.get(download.id);
    if (!node) {
      node = el("div", { class: "download", role: "listitem", test: "dl-row", dataset: { id: download.id } },
        el("div", { class: "name" }), el("div", { class: "bar" }, el("div", { class: "fill" })),
        el("div", { class: "info" }, el("span", { class: "status", test: "dl-status" }), el("span", { class: "numbers" })),
        el("div", { class: "buttons" }));
      rows.set(download.id, node);
    }
    node.children[0].textContent = download.rel_path;
    node.children[0].title = download.url;
    const fraction = download.total ? Math.min(1, download.down / download.total) : (download.status === "done" ? 1 : 0);
    node.children[1].firstChild.style.transform = `scaleX(${fraction})`;
    node.dataset.status = download.status;
    const status = node.children[2].children[0];
    status.textContent = download.status === "failed" ? download.error : STATUS[download.status] || download.status;
    node.children[2].children[1].textContent = download.total
      ? `${formatBytes(download.down)} of ${formatBytes(download.total)}${download.status === "running" ? ` \u00b7 ${formatBytes(download.speed)}/s` : ""}`
      : "";
    const buttons = node.children[3];
    clearChildren(buttons);
    const button = (label, test, run) => el("button", { test, onclick: () => run(download.id) }, label);
    if (download.status === "running") buttons.append(button("Pause", "dl-pause", downloads.pause), button("Cancel", "dl-cancel", downloads.cancel));
    if (download.status === "paused") buttons.append(button("Resume", "dl-resume", downloads.resume), button("Cancel", "dl-cancel", downloads.cancel));
    if (download.status === "failed") buttons.append(button("Retry", "dl-retry", downloads.resume), button("Remove", "dl-remove", downloads.remove));
    if (download.status === "done" || download.status === "cancelled") buttons.append(button("Remove", "dl-remove", downloads.remove));
    return node;
  }

  return {
    update(state, keys) {
      if (keys.has("downloads") || keys.has("init")) {
        const wanted = new Set(state.downloads.map((d) => d.id));
        for (const [id, node] of rows) {
          if (!wanted.has(id)) {
            node.remove();
            rows.delete(id);
          }
        }
        state.downloads.forEach((download, index) => {
          const node = row(download);
          if (body.children[index] !== node) body.insertBefore(node, body.children[index] || null);
        });
        empty.hidden = state.downloads.length > 0;
      }
      folder.textContent = state.downloadDir ? `Saved in ${state.downloadDir}` : "";
    },
    focus: () => input.focus(),
  };
}
