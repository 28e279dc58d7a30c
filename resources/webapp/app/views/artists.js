// The artists view: one row per artist, each opening the artist's songs.
import { mountGroups } from "../components/group_list.js";

export function mount(root) {
  return mountGroups(root, { kind: "artists", title: "Artists" });
}
