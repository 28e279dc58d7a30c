// The play queue: reorder by dragging a row, Delete removes the selected songs,
// double-click or Enter plays.
import { store } from "../store.js";
import * as player from "../player.js";
import { VirtualList } from "../components/virtual_list.js";
import { showSongMenu } from "../song_actions.js";
import { el, formatTime } from "../util.js";

const ROW_HEIGHT = 44;
const DRAG_THRESHOLD = 4;

export function mount(root) {
  let selected = new Set();
  let anchor = -1;
  let queueIndex = -1;

  const count = el("span", { class: "count", test: "queue-count" });
  const shuffle = el("button", { class: "toggle", test: "queue-shuffle", onclick: () => player.toggleShuffle() }, "Shuffle");
  const repeat = el("button", { class: "toggle", test: "queue-repeat", onclick: () => player.cycleRepeat() }, "Repeat");
  const clear = el("button", { test: "queue-clear", onclick: () => player.clearQueue() }, "Clear");
  root.append(el("div", { class: "view-header" }, el("div", { class: "heading" },
    el("h1", { test: "view-title" }, "Play queue"), count), el("div", { class: "actions" }, shuffle, repeat, clear)));
  const body = el("div", { class: "queue-list", test: "queue-list", "aria-label": "Play queue" });
  const indicator = el("div", { class: "drop-indicator", hidden: true });
  const empty = el("div", { class: "empty", test: "queue-empty" }, "The queue is empty. Double-click a song, or choose \u201cAdd to queue\u201d from its menu.");
  root.append(body, empty);

  const list = new VirtualList(body, {
    rowHeight: ROW_HEIGHT,
    renderRow(row, song, index) {
      if (!row.firstChild) {
        row.classList.add("queue-row");
        row.dataset.test = "queue-row";
        row.setAttribute("role", "option");
        row.append(el("span", { class: "handle", "aria-hidden": "true" }, "\u2261"), el("span", { class: "title" }),
          el("span", { class: "artist" }), el("span", { class: "duration" }),
          el("button", { class: "remove", "aria-label": "Remove from queue", test: "queue-remove" }, "\u2715"));
      }
      row.dataset.id = song.id;
      row.children[1].textContent = song.title;
      row.children[2].textContent = song.artist;
      row.children[3].textContent = song.duration ? formatTime(song.duration / 1000) : "";
      row.classList.toggle("playing", index === queueIndex);
      row.classList.toggle("selected", selected.has(index));
    },
  });
  body.appendChild(indicator);

  const indexAt = (clientY) => {
    const top = body.getBoundingClientRect().top;
    return Math.floor((clientY - top + body.scrollTop) / ROW_HEIGHT);
  };

  let drag = null;
  body.addEventListener("pointerdown", (event) => {
    const row = event.target.closest(".vlist-row");
    if (!row || event.button !== 0 || event.target.closest(".remove")) return;
    const index = Number(row.dataset.index);
    if (event.shiftKey && anchor >= 0) {
      selected = new Set();
      for (let i = Math.min(anchor, index); i <= Math.max(anchor, index); i += 1) selected.add(i);
    } else if (event.ctrlKey) {
      if (selected.has(index)) selected.delete(index); else selected.add(index);
      anchor = index;
    } else {
      selected = new Set([index]);
      anchor = index;
    }
    list.refresh();
    drag = { from: index, y: event.clientY, active: false, pointer: event.pointerId };
  });
  body.addEventListener("pointermove", (event) => {
    if (!drag) return;
    if (!drag.active && Math.abs(event.clientY - drag.y) > DRAG_THRESHOLD) {
      drag.active = true;
      body.setPointerCapture(drag.pointer);
      body.classList.add("dragging");
    }
    if (drag.active) {
      const length = store.state.queue.length;
      const slot = Math.max(0, Math.min(length, Math.round((event.clientY - body.getBoundingClientRect().top + body.scrollTop) / ROW_HEIGHT)));
      drag.to = slot;
      indicator.hidden = false;
      indicator.style.transform = `translateY(${slot * ROW_HEIGHT - 1}px)`;
    }
  });
  const endDrag = (event) => {
    if (!drag) return;
    const { from, to, active } = drag;
    drag = null;
    indicator.hidden = true;
    body.classList.remove("dragging");
    if (active && to !== undefined) {
      // The slot is a gap between rows; moving down past itself lands one higher.
      const target = to > from ? to - 1 : to;
      selected = new Set([target]);
      anchor = target;
      player.moveInQueue(from, target);
    }
    if (event && event.type === "pointerup" && body.hasPointerCapture && event.pointerId !== undefined && body.hasPointerCapture(event.pointerId)) {
      body.releasePointerCapture(event.pointerId);
    }
  };
  body.addEventListener("pointerup", endDrag);
  body.addEventListener("pointercancel", endDrag);
  body.addEventListener("click", (event) => {
    const button = event.target.closest(".remove");
    if (button) {
      const row = button.closest(".vlist-row");
      player.removeFromQueue([Number(row.dataset.index)]);
      selected = new Set();
    }
  });
  body.addEventListener("dblclick", (event) => {
    const row = event.target.closest(".vlist-row");
    if (row && !event.target.closest(".remove")) player.playIndex(Number(row.dataset.index));
  });
  body.addEventListener("contextmenu", (event) => {
    event.preventDefault();
    const row = event.target.closest(".vlist-row");
    if (!row) return;
    const index = Number(row.dataset.index);
    showSongMenu([store.state.queue[index]], null, index, event.clientX, event.clientY);
  });
  body.addEventListener("keydown", (event) => {
    if (event.key === "Delete" && selected.size) {
      event.preventDefault();
      player.removeFromQueue(Array.from(selected));
      selected = new Set();
    } else if (event.key === "Enter" && selected.size) {
      event.preventDefault();
      player.playIndex(Math.min(...selected));
    } else if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const length = store.state.queue.length;
      const from = anchor >= 0 ? anchor : queueIndex;
      const next = Math.max(0, Math.min(length - 1, from + (event.key === "ArrowDown" ? 1 : -1)));
      if (event.altKey && anchor >= 0) {
        player.moveInQueue(anchor, next);
      }
      selected = new Set([next]);
      anchor = next;
      list.scrollToIndex(next);
      list.refresh();
    }
  });

  return {
    update(state, keys) {
      if (keys.has("queue") || keys.has("queueIndex") || keys.has("init")) {
        queueIndex = state.queueIndex;
        if (keys.has("queue")) {
          selected = new Set(Array.from(selected).filter((i) => i < state.queue.length));
        }
        list.setItems(state.queue);
        if (keys.has("init") && queueIndex >= 0) list.scrollToIndex(queueIndex);
      }
      count.textContent = `${state.queue.length} ${state.queue.length === 1 ? "song" : "songs"}`;
      empty.hidden = state.queue.length > 0;
      clear.disabled = state.queue.length === 0;
      shuffle.classList.toggle("on", state.shuffle);
      shuffle.setAttribute("aria-pressed", String(state.shuffle));
      repeat.classList.toggle("on", state.repeat !== "off");
      repeat.textContent = { off: "Repeat: off", all: "Repeat: all", one: "Repeat: one" }[state.repeat];
    },
    focus: () => body.focus(),
    destroy: () => list.destroy(),
  };
}
