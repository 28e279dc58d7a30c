// The first start: asks for a music folder, scans it with a progress bar fed by the
// library's scan events, and lands on the library.
import { store } from "../store.js";
import * as library from "../library.js";
import { folderPicker } from "../components/folder_picker.js";
import { el } from "../util.js";

export function mount(root) {
  const status = el("p", { class: "scan-status", test: "scan-status", role: "status" });
  const bar = el("div", { class: "progress indeterminate", test: "scan-progress", hidden: true, role: "progressbar" },
    el("div", { class: "fill" }));
  let scanning = false;
  const picker = folderPicker({
    test: "welcome", placeholder: "The folder that holds your music, e.g. /home/you/Music", action: "Add and scan",
    onSubmit: async (folder) => {
      if (scanning) return;
      if (!folder) {
        status.textContent = "Type the path of a folder first.";
        return;
      }
      scanning = true;
      bar.hidden = false;
      status.textContent = `Scanning ${folder}\u2026`;
      const result = await library.addFolder(folder);
      scanning = false;
      bar.hidden = true;
      if (result.error) {
        status.textContent = result.error;
        status.classList.add("error");
        return;
      }
      status.classList.remove("error");
      status.textContent = `${result.found} songs found.`;
      store.dispatch("welcomeDone");
      store.dispatch("setView", "songs");
    },
  });
  const skip = el("button", { class: "link", test: "welcome-skip", onclick: () => { store.dispatch("welcomeDone"); store.dispatch("setView", "songs"); } },
    "Skip for now");
  root.append(el("div", { class: "welcome", test: "welcome" },
    el("div", { class: "logo big" }, "\u266b"),
    el("h1", {}, "Welcome to Tune Garden"),
    el("p", { class: "lead" }, "Add the folder where your music lives. Tune Garden scans it, keeps watching it, and lists every song it finds."),
    picker.node, bar, status, skip));

  return {
    update(state) {
      picker.update(state);
      if (state.scan && !state.scan.done) {
        status.textContent = `Scanning ${state.scan.folder}\u2026 ${state.scan.found} songs found so far.`;
      }
    },
    focus: () => picker.input.focus(),
  };
}
