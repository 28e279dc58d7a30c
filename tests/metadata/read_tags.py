#!/usr/bin/env python3
"""Prints what an independent tag reader finds in a music file, as JSON."""
import hashlib
import json
import sys

import mutagen
from mutagen.flac import FLAC
from mutagen.id3 import ID3
from mutagen.mp4 import MP4


def first(values):
    return str(values[0]) if values else None


def main(path):
    out = {"title": None, "album": None, "artist": None, "track": None, "comment": None,
           "pictures": [], "mimes": []}
    with open(path, "rb") as f:
        data = f.read()
    if path.lower().endswith(".mp3"):
        tags = ID3(path)
        out["id3_version"] = tags.version[1]
        out["title"] = first(tags["TIT2"].text) if "TIT2" in tags else None
        out["album"] = first(tags["TALB"].text) if "TALB" in tags else None
        out["artist"] = first(tags["TPE1"].text) if "TPE1" in tags else None
        out["track"] = first(tags["TRCK"].text) if "TRCK" in tags else None
        comments = tags.getall("COMM")
        out["comment"] = first(comments[0].text) if comments else None
        for pic in tags.getall("APIC"):
            out["pictures"].append(hashlib.md5(pic.data).hexdigest())
            out["mimes"].append(pic.mime)
            out["picture_type"] = int(pic.type)
        out["has_id3v1"] = len(data) >= 128 and data[-128:-125] == b"TAG"
        out["has_ape"] = b"APETAGEX" in data
    elif path.lower().endswith(".flac"):
        f = FLAC(path)
        for key in ("title", "album", "artist", "comment"):
            out[key] = first(f.get(key, []))
        out["track"] = first(f.get("tracknumber", []))
        for pic in f.pictures:
            out["pictures"].append(hashlib.md5(pic.data).hexdigest())
            out["mimes"].append(pic.mime)
            out["picture_type"] = int(pic.type)
    else:
        f = MP4(path)
        t = f.tags or {}
        out["title"] = first(t.get("\xa9nam", []))
        out["album"] = first(t.get("\xa9alb", []))
        out["artist"] = first(t.get("\xa9ART", []))
        out["comment"] = first(t.get("\xa9cmt", []))
        if "trkn" in t:
            out["track"] = str(t["trkn"][0][0])
        for pic in t.get("covr", []):
            out["pictures"].append(hashlib.md5(bytes(pic)).hexdigest())
            out["mimes"].append("jpeg" if pic.imageformat == pic.FORMAT_JPEG else "other")
    print(json.dumps(out))


if __name__ == "__main__":
    main(sys.argv[1])
