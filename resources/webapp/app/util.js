// Small helpers shared by the views.

// Makes an element: el("button", {class: "x", dataset: {test: "y"}, onclick}, "text").
export function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (value === undefined || value === null || value === false) {
      continue;
    }
    if (key === "class") {
      node.className = value;
    } else if (key === "dataset") {
      Object.assign(node.dataset, value);
    } else if (key === "test") {
      node.dataset.test = value;
    } else if (key.startsWith("on") && typeof value === "function") {
      node.addEventListener(key.slice(2), value);
    } else if (key === "text") {
      node.textContent = value;
    } else if (value === true) {
      node.setAttribute(key, "");
    } else {
      node.setAttribute(key, value);
    }
  }
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) {
      continue;
    }
    node.appendChild(typeof child === "string" || typeof child === "number" ? document.createTextNode(String(child)) : child);
  }
  return node;
}

export function formatTime(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const rest = String(s % 60).padStart(2, "0");
  return h ? `${h}:${String(m).padStart(2, "0")}:${rest}` : `${m}:${rest}`;
}

export function formatBytes(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  if (n < 1024 * 1024 * 1024) return `${(n / 1024 / 1024).toFixed(1)} MB`;
  return `${(n / 1024 / 1024 / 1024).toFixed(2)} GB`;
}

// A picture of the folder's cover, scaled by the native side; null when none.
export function coverUrl(dir, size) {
  if (!dir) {
    return null;
  }
  const path = `${dir.replace(/\/$/, "")}/cover.jpg`;
  return `vireola://image/?path=${encodeURIComponent(path)}&width=${size}&height=${size}&scale_type=1`;
}

// A placeholder cover: the first letter on a colour made from the name.
export function placeholder(node, name) {
  let hash = 0;
  for (const ch of String(name || "?")) {
    hash = (hash * 31 + ch.codePointAt(0)) % 360;
  }
  node.style.setProperty("--hue", String(hash));
  node.dataset.initial = (String(name || "?").trim()[0] || "?").toUpperCase();
}

export function clearChildren(node) {
  while (node.firstChild) {
    node.removeChild(node.firstChild);
  }
}
