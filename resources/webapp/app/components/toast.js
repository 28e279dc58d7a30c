// Short messages at the bottom of the window. An error stays longer; the same text is
// not shown twice at once.
let host = null;
const shown = new Map();

export function mountToasts(root) {
  host = root;
}

export function toast(text, kind = "info") {
  if (!host) {
    console.warn(text);
    return;
  }
  if (shown.has(text)) {
    return;
  }
  const el = document.createElement("div");
  el.className = `toast ${kind}`;
  el.dataset.test = "toast";
  el.dataset.kind = kind;
  el.setAttribute("role", kind === "error" ? "alert" : "status");
  el.textContent = text;
  const close = document.createElement("button");
  close.className = "toast-close";
  close.setAttribute("aria-label", "Dismiss");
  close.textContent = "\u2715";
  el.appendChild(close);
  host.appendChild(el);
  const remove = () => {
    shown.delete(text);
    el.remove();
  };
  close.addEventListener("click", remove);
  shown.set(text, el);
  setTimeout(remove, kind === "error" ? 9000 : 4000);
}
