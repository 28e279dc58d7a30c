// A list that keeps only the rows on screen (plus a few) in the document. Rows have one
// fixed height and are positioned by transform; a scroll renders on the next animation
// frame, reading the geometry first and writing after, so no frame forces a layout.
const OVERSCAN = 6;

export class VirtualList {
  constructor(root, { rowHeight, renderRow, role = "listbox" }) {
    this.root = root;
    this.rowHeight = rowHeight;
    this.renderRow = renderRow;
    this.items = [];
    this.pool = [];
    this.viewHeight = 0;
    this.width = 0;
    this.scrollTop = 0;
    this.pending = false;
    this.version = 0;
    this.onResize = null;

    root.classList.add("vlist");
    root.setAttribute("role", role);
    root.tabIndex = 0;
    this.spacer = document.createElement("div");
    this.spacer.className = "vlist-spacer";
    root.appendChild(this.spacer);

    this.onScroll = () => {
      this.scrollTop = root.scrollTop;
      this.schedule();
    };
    root.addEventListener("scroll", this.onScroll, { passive: true });
    this.resizeObserver = new ResizeObserver((entries) => {
      for (const entry of entries) {
        this.viewHeight = entry.contentRect.height;
        this.width = entry.contentRect.width;
      }
      if (this.onResize) {
        this.onResize(this.width);
      }
      this.schedule();
    });
    this.resizeObserver.observe(root);
  }

  setItems(items, { keepScroll = true } = {}) {
    this.items = items;
    this.version += 1;
    this.spacer.style.height = `${items.length * this.rowHeight}px`;
    if (!keepScroll) {
      this.root.scrollTop = 0;
      this.scrollTop = 0;
    }
    this.renderNow();
  }

  // Re-renders the rows on screen (after a change of what they show).
  refresh() {
    this.version += 1;
    this.schedule();
  }

  schedule() {
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => {
        this.pending = false;
        this.renderNow();
      });
    }
  }

  scrollToIndex(index) {
    const top = index * this.rowHeight;
    const height = this.viewHeight || this.root.clientHeight;
    if (top < this.scrollTop) {
      this.root.scrollTop = top;
    } else if (top + this.rowHeight > this.scrollTop + height) {
      this.root.scrollTop = top + this.rowHeight - height;
    }
    this.scrollTop = this.root.scrollTop;
    this.schedule();
  }

  renderNow() {
    const started = performance.now();
    const height = this.viewHeight || 600;
    const first = Math.max(0, Math.floor(this.scrollTop / this.rowHeight) - OVERSCAN);
    const last = Math.min(this.items.length - 1, Math.ceil((this.scrollTop + height) / this.rowHeight) + OVERSCAN);
    const needed = Math.max(0, last - first + 1);
    while (this.pool.length < needed) {
      const el = document.createElement("div");
      el.className = "vlist-row";
      el.style.height = `${this.rowHeight}px`;
      el.hidden = true;
      el.tgRow = -1;
      this.root.appendChild(el);
      this.pool.push(el);
    }
    // Row r always lives in element r mod pool size: a scroll keeps the rows that stay
    // in range as they are and refills only the ones that come into view.
    const size = this.pool.length;
    const used = new Uint8Array(size);
    for (let row = first; row <= last; row += 1) {
      const slot = row % size;
      const el = this.pool[slot];
      used[slot] = 1;
      if (el.hidden) {
        el.hidden = false;
      }
      if (el.tgRow !== row || el.tgVersion !== this.version) {
        el.tgRow = row;
        el.tgVersion = this.version;
        el.dataset.index = String(row);
        el.style.transform = `translateY(${row * this.rowHeight}px)`;
        this.renderRow(el, this.items[row], row);
      }
    }
    for (let slot = 0; slot < size; slot += 1) {
      const el = this.pool[slot];
      if (!used[slot] && !el.hidden) {
        el.hidden = true;
        el.tgRow = -1;
      }
    }
    if (globalThis.tgMeasureLists) {
      // A measuring run asks for each render's time.
      performance.measure("vlist-render", { start: started, end: performance.now() });
    }
  }

  destroy() {
    this.resizeObserver.disconnect();
    this.root.removeEventListener("scroll", this.onScroll);
  }
}
