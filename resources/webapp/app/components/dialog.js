// A modal dialog inside the page. Esc or the cancel button closes it.
import { el } from "../util.js";

export function openDialog({ title, body, actions, test = "dialog" }) {
  const previous = document.activeElement;
  const box = el("div", { class: "dialog", role: "dialog", "aria-modal": "true", "aria-label": title, test },
    el("h2", {}, title), body, el("div", { class: "dialog-actions" }, actions.map((a) => el("button", {
      class: a.primary ? "primary" : "", test: a.test, onclick: () => {
        if (a.run() !== false) close();
      },
    }, a.label))));
  const veil = el("div", { class: "veil" }, box);
  function close() {
    veil.remove();
    document.removeEventListener("keydown", onKey, true);
    if (previous && previous.focus) previous.focus();
  }
  function onKey(event) {
    if (event.key === "Escape") {
      event.stopPropagation();
      close();
    }
  }
  document.addEventListener("keydown", onKey, true);
  document.body.appendChild(veil);
  const first = box.querySelector("input, select, button");
  if (first) first.focus();
  return close;
}
