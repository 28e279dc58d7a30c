// What a user can do with songs from any list: the context menu and the tag editor.
import * as bridge from "./bridge.js";
import * as player from "./player.js";
import * as library from "./library.js";
import { popup } from "./components/menu.js";
import { openDialog } from "./components/dialog.js";
import { toast } from "./components/toast.js";
import { el } from "./util.js";

export async function showSongMenu(songs, list, index, x, y) {
  if (!songs.length) {
    return;
  }
  const one = songs.length === 1;
  const items = [
    { id: "play", label: "Play" },
    { id: "next", label: "Play next" },
    { id: "queue", label: "Add to queue" },
    { separator: true },
    { id: "folder", label: "Show in folder" },
    one && !songs[0].url ? { id: "tags", label: "Edit tags\u2026" } : null,
    { separator: true },
    { id: "remove", label: one ? "Remove from library" : `Remove ${songs.length} songs from library` },
  ].filter(Boolean);
  const choice = await popup(items, x, y);
  switch (choice) {
    case "play":
      if (one && list) player.playSongs(list, index);
      else player.playSongs(songs, 0);
      break;
    case "next":
      player.insertNext(songs);
      toast(one ? `"${songs[0].title}" plays next.` : `${songs.length} songs play next.`);
      break;
    case "queue":
      player.enqueue(songs);
      break;
    case "folder":
      showInFolder(songs[0]);
      break;
    case "tags":
      editTags(songs[0]);
      break;
    case "remove":
      library.removeSongs(songs, false);
      break;
    default:
      break;
  }
}

export function showInFolder(song) {
  const folder = song.dir || String(song.file).replace(/\/[^/]*$/, "");
  bridge.call("os.shellExplor", [song.file], { timeout: 2000 }).catch(() => {
    toast(`The song is in ${folder}`);
  });
}

export function editTags(song) {
  const field = (label, name, value) => el("label", { class: "field" }, label,
    el("input", { name, value: value || "", test: `tag-${name}` }));
  const form = el("div", { class: "form" },
    field("Title", "title", song.title),
    field("Artist", "artist", song.artist),
    field("Album", "album", song.album),
    field("Track", "track", song.track ? String(song.track) : ""));
  const value = (name) => form.querySelector(`[name=${name}]`).value.trim();
  openDialog({
    title: "Edit tags",
    test: "tag-dialog",
    body: form,
    actions: [
      { label: "Cancel", run: () => true },
      {
        label: "Save", primary: true, test: "tag-save", run: () => {
          saveTags(song, { title: value("title"), artist: value("artist"), album: value("album"), track: value("track") });
        },
      },
    ],
  });
}

async function saveTags(song, tags) {
  const id = bridge.uniqueId("tags");
  try {
    const [, success] = await bridge.request("storage.addid3",
      [id, song.file, "", "", { tit2: tags.title, talb: tags.album, tpe1: tags.artist, trck: tags.track }],
      "storage.onaddid3done", (taskId) => taskId === id, 15000);
    if (!success) {
      toast(`The tags of "${song.title}" could not be written (the file is missing or of a kind that takes no tags).`, "error");
      return;
    }
    const artists = `,${tags.artist.split(/[/&]/).map((a) => a.trim()).join(",")},`;
    await library.sql(`UPDATE track SET title=${library.sqlText(tags.title)}, artist=${library.sqlText(artists)}, ` +
      `album=${library.sqlText(tags.album)} WHERE id=${library.sqlText(song.id)}`);
    toast("Tags saved.");
    library.loadSongs();
  } catch (error) {
    toast(`The tags could not be saved: ${error.message}`, "error");
  }
}
