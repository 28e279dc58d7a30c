// A horizontal slider (seek bar, volume): pointer drag and arrow keys. Setting its value
// writes one transform, so it can follow every frame without layout work.
import { el } from "../util.js";

export function slider({ test, label, step = 0.05, onInput, onChange }) {
  const fill = el("div", { class: "slider-fill" });
  const thumb = el("div", { class: "slider-thumb" });
  const node = el("div", {
    class: "slider", test, role: "slider", tabindex: "0", "aria-label": label,
    "aria-valuemin": "0", "aria-valuemax": "100",
  }, el("div", { class: "slider-track" }, fill, thumb));
  let value = 0;
  let dragging = false;

  function paint(fraction) {
    fill.style.transform = `scaleX(${fraction})`;
    thumb.style.left = `${fraction * 100}%`;
  }

  function fractionAt(clientX) {
    const rect = node.getBoundingClientRect();
    return rect.width ? Math.max(0, Math.min(1, (clientX - rect.left) / rect.width)) : 0;
  }

  node.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    dragging = true;
    node.setPointerCapture(event.pointerId);
    node.classList.add("dragging");
    value = fractionAt(event.clientX);
    paint(value);
    if (onInput) onInput(value);
  });
  node.addEventListener("pointermove", (event) => {
    if (!dragging) return;
    value = fractionAt(event.clientX);
    paint(value);
    if (onInput) onInput(value);
  });
  const finish = (event) => {
    if (!dragging) return;
    dragging = false;
    node.classList.remove("dragging");
    if (node.hasPointerCapture(event.pointerId)) node.releasePointerCapture(event.pointerId);
    if (onChange) onChange(value);
  };
  node.addEventListener("pointerup", finish);
  node.addEventListener("pointercancel", finish);
  node.addEventListener("keydown", (event) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    event.stopPropagation();
    value = Math.max(0, Math.min(1, value + (event.key === "ArrowRight" ? step : -step)));
    paint(value);
    if (onChange) onChange(value);
  });

  return {
    node,
    set(fraction, text) {
      if (dragging) return;
      value = Math.max(0, Math.min(1, Number(fraction) || 0));
      paint(value);
      node.setAttribute("aria-valuenow", String(Math.round(value * 100)));
      if (text) node.setAttribute("aria-valuetext", text);
    },
    get dragging() {
      return dragging;
    },
  };
}
