// The folders view: one row per folder that holds songs, each opening its songs.
import { mountGroups } from "../components/group_list.js";

export function mount(root) {
  return mountGroups(root, { kind: "folders", title: "Folders" });
}
