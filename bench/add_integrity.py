#!/usr/bin/env python3
"""Copies an archive with an integrity record added to every file entry.

  add_integrity.py SOURCE.asar TARGET.asar [--block-size N]

Each file taken from the data area gets the record that packers write: the
SHA-256 of the whole content and of each block of it. The data area is
copied unchanged; offsets count from its start, so they stay valid.
"""

import argparse
import hashlib
import json
import shutil
import struct
import sys

CHUNK = 1 << 20


def read_header(archive):
    prefix = archive.read(8)
    _, frame_size = struct.unpack("<II", prefix)
    frame = archive.read(frame_size)
    _, text_length = struct.unpack("<II", frame[:8])
    return json.loads(frame[8:8 + text_length].decode("utf-8")), 8 + frame_size


def records(archive, base, table, block_size):
    for entry in table.values():
        if "files" in entry:
            records(archive, base, entry["files"], block_size)
        elif "link" in entry or entry.get("unpacked") is True:
            continue
        else:
            entry["integrity"] = record(archive, base + int(entry["offset"]),
                                        int(entry["size"]), block_size)


def record(archive, position, size, block_size):
    whole = hashlib.sha256()
    blocks = []
    archive.seek(position)
    left = size
    while True:
        block = hashlib.sha256()
        in_block = min(left, block_size)
        left -= in_block
        while in_block:
            data = archive.read(min(CHUNK, in_block))
            whole.update(data)
            block.update(data)
            in_block -= len(data)
        blocks.append(block.hexdigest())
        if left == 0:
            break
    return {"algorithm": "SHA256", "hash": whole.hexdigest(),
            "blockSize": block_size, "blocks": blocks}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("--block-size", type=int, default=4 << 20)
    options = parser.parse_args()
    with open(options.source, "rb") as archive:
        header, base = read_header(archive)
        records(archive, base, header["files"], options.block_size)
        text = json.dumps(header, separators=(",", ":")).encode("utf-8")
        padding = b"\0" * (-len(text) % 4)
        payload = struct.pack("<I", len(text)) + text + padding
        frame = struct.pack("<I", len(payload)) + payload
        with open(options.target, "wb") as out:
            out.write(struct.pack("<II", 4, len(frame)) + frame)
            archive.seek(base)
            shutil.copyfileobj(archive, out, CHUNK)
    return 0


if __name__ == "__main__":
    sys.exit(main())
