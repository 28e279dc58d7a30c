// Downloads through the native download manager: start, pause, resume, cancel, progress
// from its reports. A finished file joins the library through the download folder. The
// manager reports no failure, so a running task that stops reporting counts as failed.
import * as bridge from "./bridge.js";
import * as library from "./library.js";
import { store } from "./store.js";
import { toast } from "./components/toast.js";

const SILENCE_LIMIT_MS = 12000;
const lastHeard = new Map();

export function fileNameOf(url) {
  let name = "";
  try {
    name = decodeURIComponent(new URL(url).pathname.split("/").pop() || "");
  } catch (error) {
    name = "";
  }
  // One plain file name inside the download folder, whatever the address holds.
  name = name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, "_").replace(/^\.+/, "").trim();
  return name || `download-${Date.now()}.mp3`;
}

function task(download) {
  return { id: download.id, url: download.url, rel_path: download.rel_path, pre_path: "", md5: "" };
}

export function add(url) {
  const text = String(url || "").trim();
  let parsed;
  try {
    parsed = new URL(text);
  } catch (error) {
    toast(`"${text}" is not a web address.`, "error");
    return null;
  }
  if (!/^https?:$/.test(parsed.protocol)) {
    toast("Only http and https addresses can be downloaded.", "error");
    return null;
  }
  const download = {
    id: bridge.uniqueId("dl"), url: text, rel_path: fileNameOf(text), status: "running",
    down: 0, total: 0, speed: 0, error: "", added: Date.now(),
  };
  store.dispatch("upsertDownload", download);
  lastHeard.set(download.id, Date.now());
  bridge.send("download.start", [task(download)]);
  return download.id;
}

function find(id) {
  return store.state.downloads.find((d) => d.id === id);
}

export function pause(id) {
  bridge.send("download.pause", [id]);
  store.dispatch("upsertDownload", { id, status: "paused", speed: 0 });
}

export function resume(id) {
  const download = find(id);
  if (!download) return;
  store.dispatch("upsertDownload", { id, status: "running", error: "" });
  lastHeard.set(id, Date.now());
  bridge.send("download.start", [task(download)]);
}

export function cancel(id) {
  const download = find(id);
  if (download && download.status === "running") {
    bridge.send("download.cancel", [id]);
    // The manager confirms a running task; anything else is simply dropped.
    lastHeard.set(id, Date.now());
  }
  store.dispatch("upsertDownload", { id, status: "cancelled", speed: 0 });
}

export function remove(id) {
  store.dispatch("removeDownload", id);
}

export function openFolder() {
  const dir = store.state.downloadDir;
  bridge.call("os.shellOpen", [dir], { timeout: 2000 }).catch(() => toast(`Downloads are saved in ${dir}`));
}

async function finished(download) {
  toast(`"${download.rel_path}" downloaded.`);
  const dir = store.state.downloadDir.replace(/\/$/, "");
  if (!dir) return;
  if (store.state.folders.includes(dir)) {
    await library.scanFolder(dir);
  } else {
    await library.addFolder(dir);
  }
}

function onProcess(id, report) {
  const download = find(id);
  if (!download || !report) return;
  lastHeard.set(id, Date.now());
  const last = Number(report.islast) === 1;
  const patch = {
    id, down: Number(report.down) || 0, total: Number(report.total) || 0, speed: Number(report.speed) || 0,
    rel_path: report.path ? String(report.path).replace(/^\//, "") : download.rel_path,
  };
  if (last) {
    patch.status = "done";
    patch.speed = 0;
  } else if (download.status !== "paused" && download.status !== "cancelled") {
    patch.status = "running";
  }
  store.dispatch("upsertDownload", patch);
  if (last && download.status !== "done") finished({ ...download, ...patch });
}

function watch() {
  const now = Date.now();
  for (const download of store.state.downloads) {
    if (download.status === "running" && now - (lastHeard.get(download.id) || 0) > SILENCE_LIMIT_MS) {
      const text = `The download of "${download.rel_path}" failed: the server did not answer or the file could not be saved.`;
      store.dispatch("upsertDownload", { id: download.id, status: "failed", speed: 0, error: text });
      toast(text, "error");
    }
  }
}

export function start() {
  bridge.on("download.onprocess", onProcess);
  bridge.on("download.oncancel", (id) => {
    if (find(id)) store.dispatch("upsertDownload", { id, status: "cancelled", speed: 0 });
  });
  for (const download of store.state.downloads) {
    lastHeard.set(download.id, Date.now());
  }
  setInterval(watch, 2000);
}
