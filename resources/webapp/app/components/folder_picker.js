// A folder field: a path typed in, or chosen with the native folder dialog where the
// program offers one.
import { store } from "../store.js";
import { chooseFolder } from "../settings.js";
import { el } from "../util.js";

export function folderPicker({ test, placeholder, value = "", action, onSubmit }) {
  const input = el("input", {
    type: "text", test: `${test}-path`, placeholder, value, spellcheck: "false",
    "aria-label": placeholder, onkeydown: (e) => { if (e.key === "Enter") onSubmit(input.value.trim()); },
  });
  const browse = el("button", {
    test: `${test}-browse`, hidden: !store.state.features.app,
    onclick: async () => {
      const folder = await chooseFolder(placeholder);
      if (folder) {
        input.value = folder;
        onSubmit(folder);
      }
    },
  }, "Browse\u2026");
  const submit = el("button", { class: "primary", test: `${test}-add`, onclick: () => onSubmit(input.value.trim()) }, action);
  const node = el("div", { class: "folder-picker" }, input, browse, submit);
  return {
    node,
    input,
    update(state) {
      browse.hidden = !state.features.app;
    },
  };
}
