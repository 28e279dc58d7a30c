// Context menus: the native popup menu where the program has one, else a menu drawn in
// the page with the same items.
import * as bridge from "../bridge.js";
import { el } from "../util.js";

let nativeMenus = null; // unknown until the first try

function nativeItems(items) {
  return items.map((item) => (item.separator ? { enable: true, menu: true, separator: true } : {
    enable: true, menu: true, text: item.label, menu_id: item.id, children: null, image_path: "",
  }));
}

function pageMenu(items, x, y) {
  return new Promise((resolve) => {
    const menu = el("div", { class: "popup-menu", role: "menu", test: "page-menu" });
    const done = (id) => {
      menu.remove();
      document.removeEventListener("mousedown", outside, true);
      document.removeEventListener("keydown", onKey, true);
      resolve(id);
    };
    for (const item of items) {
      if (item.separator) {
        menu.appendChild(el("div", { class: "separator", role: "separator" }));
        continue;
      }
      menu.appendChild(el("button", {
        role: "menuitem", test: `menu-${item.id}`, onclick: () => done(item.id),
      }, item.label));
    }
    const outside = (event) => {
      if (!menu.contains(event.target)) done(null);
    };
    const onKey = (event) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        done(null);
      }
    };
    document.addEventListener("mousedown", outside, true);
    document.addEventListener("keydown", onKey, true);
    document.body.appendChild(menu);
    const rect = menu.getBoundingClientRect();
    menu.style.left = `${Math.min(x, window.innerWidth - rect.width - 4)}px`;
    menu.style.top = `${Math.min(y, window.innerHeight - rect.height - 4)}px`;
    const first = menu.querySelector("button");
    if (first) first.focus();
  });
}

// Shows the menu at the pointer; resolves with the chosen item's id, or null.
export async function popup(items, x, y) {
  if (nativeMenus !== false) {
    const chosen = new Promise((resolve) => {
      const offClick = bridge.on("winhelper.onmenuclick", (id) => { offClick(); offHide(); resolve(id); });
      const offHide = bridge.on("winhelper.onmenuhide", () => {
        // The click, when there is one, comes right after the hide.
        setTimeout(() => { offClick(); offHide(); resolve(null); }, 200);
      });
    });
    try {
      await bridge.call("winhelper.popupMenu", [{ content: JSON.stringify(nativeItems(items)), hotkey: "{}" }, 0],
        { timeout: 1200 });
      nativeMenus = true;
      return chosen;
    } catch (error) {
      nativeMenus = false;
    }
  }
  return pageMenu(items, x, y);
}
