// The albums view: a grid of covers, each opening the album's songs.
import { mountGroups } from "../components/group_list.js";

export function mount(root) {
  return mountGroups(root, { kind: "albums", title: "Albums", grid: true });
}
