#!/usr/bin/env python3
"""Makes the benchmark corpora: a directory tree, the same tree as an archive
(packed by the test-side writer) and as an uncompressed tar.

Every corpus is deterministic: the same name and parameters give the same
tree, byte for byte, on every machine.

    gen_corpus.py --pack PATH_TO_quarrow_pack --out DIR NAME...

NAME is one of: small, large, mixed, wide, wide-20k, wide-200k, wide-2m,
big-1g, big-4g. A corpus already present with the same parameters is kept.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys

# Raise to force every corpus to be made again after a change here.
GENERATOR_VERSION = 1
MIB = 1 << 20

# Words for names that look like those found in real dependency trees.
WORDS = (
    "core util utils lib common shared base async stream buffer parse parser "
    "string path fs glob minimatch color colors chalk debug ms semver yaml "
    "json schema ajv uri url http request fetch node tools helpers babel "
    "runtime plugin preset transform types events emitter queue cache lru "
    "promise bluebird lodash array object map set iterator graceful which "
    "cross spawn execa signal exit handler mime db content type encode decode "
    "escape html entities source maps terser esbuild rollup webpack loader "
    "postcss css style react dom router redux store state hooks memo"
).split()
SOURCE_EXTENSIONS = [".js", ".js", ".js", ".mjs", ".cjs", ".d.ts", ".json",
                     ".map", ".md", ".ts"]


class Content:
    """File bytes from one seeded pool, so that writing is fast but no two
    files are alike."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.pool = rng.randbytes(2 * MIB)
        self.view = memoryview(self.pool)

    def write(self, path, size, key):
        with open(path, "wb") as out:
            start = (key * 7919) % MIB
            written = 0
            chunk_index = 0
            while written < size:
                count = min(MIB, size - written)
                at = (start + chunk_index * 104729) % MIB
                out.write(self.view[at:at + count])
                written += count
                chunk_index += 1


def log_uniform(rng, low, high):
    # Many small files and few large ones, as in real trees.
    import math
    return int(math.exp(rng.uniform(math.log(low), math.log(high))))


class Tree:
    def __init__(self, root, seed):
        self.root = root
        self.rng = random.Random(seed)
        self.content = Content(seed)
        self.files = 0
        self.bytes = 0
        self.directories = 0

    def directory(self, relative):
        os.makedirs(os.path.join(self.root, relative), exist_ok=True)
        self.directories += 1

    def file(self, relative, size):
        path = os.path.join(self.root, relative)
        self.content.write(path, size, self.files)
        self.files += 1
        self.bytes += size


def make_small(tree, target_files=30000, max_depth=8):
    """A dependency folder: packages with metadata, sources and nested
    dependency folders, up to `max_depth` directory levels."""
    rng = tree.rng

    def name():
        count = rng.choice((1, 1, 2, 2, 3))
        return "-".join(rng.choice(WORDS) for _ in range(count))

    def source_dir(relative, depth):
        tree.directory(relative)
        used = set()
        for _ in range(rng.randint(2, 12)):
            if tree.files >= target_files:
                return
            base = name()
            extension = rng.choice(SOURCE_EXTENSIONS)
            file_name = base + extension
            if file_name in used:
                continue
            used.add(file_name)
            tree.file(os.path.join(relative, file_name),
                      log_uniform(rng, 200, 20000))
        if depth < max_depth:
            for _ in range(rng.choice((0, 0, 1, 1, 2, 3))):
                child = name()
                if child in used:
                    continue
                used.add(child)
                source_dir(os.path.join(relative, child), depth + 1)

    def package(relative, depth):
        tree.directory(relative)
        for meta, low, high in (("package.json", 400, 3000),
                                ("README.md", 500, 20000),
                                ("LICENSE", 1000, 1200),
                                ("index.js", 200, 4000)):
            tree.file(os.path.join(relative, meta), log_uniform(rng, low, high))
        for folder in rng.sample(("lib", "dist", "src", "types", "esm"),
                                 rng.randint(1, 3)):
            if depth + 1 <= max_depth:
                source_dir(os.path.join(relative, folder), depth + 1)
        # Nested dependencies: node_modules/<name> is two levels deeper.
        if depth + 2 <= max_depth - 1 and rng.random() < 0.25:
            modules = os.path.join(relative, "node_modules")
            tree.directory(modules)
            used = set()
            for _ in range(rng.randint(1, 4)):
                child = name()
                if child in used or tree.files >= target_files:
                    continue
                used.add(child)
                package(os.path.join(modules, child), depth + 2)

    tree.directory("node_modules")
    used = set()
    while tree.files < target_files:
        pkg = name()
        if pkg in used:
            pkg += "-" + str(len(used))
        used.add(pkg)
        if rng.random() < 0.15:
            scope = "@" + rng.choice(WORDS)
            tree.directory(os.path.join("node_modules", scope))
            package(os.path.join("node_modules", scope, pkg), 3)
        else:
            package(os.path.join("node_modules", pkg), 2)


def make_large(tree, count=20, low=20 * MIB, high=200 * MIB):
    rng = tree.rng
    for folder in ("media", "models"):
        tree.directory(folder)
    for index in range(count):
        folder = "media" if index % 2 == 0 else "models"
        tree.file(os.path.join(folder, "blob-%02d.bin" % index),
                  rng.randint(low, high))


def make_mixed(tree):
    """An application bundle: a few big binaries and packs, many locale and
    resource files, and an embedded source tree."""
    rng = tree.rng
    tree.directory("app")
    tree.file("app/app-binary", 160 * MIB + rng.randint(0, MIB))
    tree.file("app/libgraphics.so", 90 * MIB + rng.randint(0, MIB))
    for name in ("libffmpeg.so", "libvk_swiftshader.so", "libEGL.so",
                 "libGLESv2.so"):
        tree.file("app/" + name, log_uniform(rng, 300 * 1024, 12 * MIB))
    for name, size in (("resources.pak", 14 * MIB), ("chrome_100.pak", 180000),
                       ("chrome_200.pak", 280000), ("icudtl.dat", 10 * MIB),
                       ("snapshot_blob.bin", 270000),
                       ("v8_context_snapshot.bin", 650000)):
        tree.file("app/" + name, size + rng.randint(0, 4096))
    tree.directory("app/locales")
    for index in range(55):
        tree.file("app/locales/locale-%02d.pak" % index,
                  log_uniform(rng, 100000, 900000))
    tree.directory("app/resources")
    tree.directory("app/resources/icons")
    for index in range(300):
        tree.file("app/resources/icons/icon-%03d.png" % index,
                  log_uniform(rng, 400, 200000))
    tree.directory("app/resources/app")
    before = tree.files
    saved_root = tree.root
    tree.root = os.path.join(saved_root, "app", "resources", "app")
    make_small(tree, target_files=before + 4600, max_depth=6)
    tree.root = saved_root


def make_wide(tree, entries=200000, folders=4):
    """Many empty or tiny files in a few directories: the header is large."""
    rng = tree.rng
    per_folder = (entries + folders - 1) // folders
    made = 0
    for folder in range(folders):
        folder_name = "shard-%d" % folder
        tree.directory(folder_name)
        for index in range(per_folder):
            if made == entries:
                return
            size = 0 if rng.random() < 0.7 else rng.randint(1, 100)
            tree.file(os.path.join(folder_name,
                                   "entry-%07d-%s.txt" % (index,
                                                          rng.choice(WORDS))),
                      size)
            made += 1


def make_big(tree, size):
    tree.directory("data")
    tree.file("data/one-big-file.bin", size)


CORPORA = {
    # name: (maker, keyword arguments, whether a tar is made too)
    "small": (make_small, {}, True),
    "large": (make_large, {}, True),
    "mixed": (make_mixed, {}, True),
    "wide": (make_wide, {"entries": 200000}, True),
    "wide-20k": (make_wide, {"entries": 20000}, False),
    "wide-200k": (make_wide, {"entries": 200000}, False),
    "wide-2m": (make_wide, {"entries": 2000000}, False),
    "big-1g": (make_big, {"size": 1 << 30}, False),
    "big-4g": (make_big, {"size": 4 << 30}, False),
}


def stamp_for(name):
    maker, arguments, with_tar = CORPORA[name]
    return json.dumps({"version": GENERATOR_VERSION, "name": name,
                       "maker": maker.__name__, "arguments": arguments,
                       "tar": with_tar}, sort_keys=True)


def generate(name, out_dir, pack_tool):
    maker, arguments, with_tar = CORPORA[name]
    corpus = os.path.join(out_dir, name)
    stamp_path = os.path.join(corpus, "stamp.json")
    stamp = stamp_for(name)
    if os.path.exists(stamp_path):
        with open(stamp_path) as existing:
            if existing.read() == stamp:
                print("corpus %s: up to date" % name, flush=True)
                return
    if os.path.exists(corpus):
        shutil.rmtree(corpus)
    os.makedirs(corpus)
    tree_root = os.path.join(corpus, "tree")
    os.makedirs(tree_root)
    print("corpus %s: writing the tree" % name, flush=True)
    tree = Tree(tree_root, seed=sum(map(ord, name)) * 1000003)
    maker(tree, **arguments)
    print("corpus %s: %d files, %d directories, %.1f MiB" %
          (name, tree.files, tree.directories, tree.bytes / MIB), flush=True)
    archive = os.path.join(corpus, "corpus.asar")
    subprocess.run([pack_tool, tree_root, archive], check=True)
    header = os.path.getsize(archive) - tree.bytes
    if with_tar:
        subprocess.run(["tar", "--sort=name", "--owner=0", "--group=0",
                        "--numeric-owner", "--mtime=@0", "-cf",
                        os.path.join(corpus, "corpus.tar"), "-C", tree_root,
                        "."], check=True)
    else:
        # Only quarrow runs on these; the tree is not needed again.
        shutil.rmtree(tree_root)
    info = {"files": tree.files, "directories": tree.directories,
            "bytes": tree.bytes, "archive_bytes": os.path.getsize(archive),
            "header_bytes": header}
    with open(os.path.join(corpus, "info.json"), "w") as out:
        json.dump(info, out)
    with open(stamp_path, "w") as out:
        out.write(stamp)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pack", required=True, help="the quarrow_pack tool")
    parser.add_argument("--out", required=True, help="directory for corpora")
    parser.add_argument("names", nargs="+", choices=sorted(CORPORA))
    options = parser.parse_args()
    for name in options.names:
        generate(name, options.out, options.pack)
    return 0


if __name__ == "__main__":
    sys.exit(main())
