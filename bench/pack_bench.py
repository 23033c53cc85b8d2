#!/usr/bin/env python3
"""Packing against tar: quarrow-pack and `tar -cf` write the same tree into
the same file system, in alternating rounds.

    pack_bench.py --pack BIN --inspect BIN --data DIR [--rounds N] CORPUS...

For each round the two tools run back to back (which goes first alternates),
and the round's ratio is quarrow-pack's wall time over tar's: a busy machine
slows both alike. Reported per corpus: the median of the rounds' ratios, the
median wall, user and system times of both, and two shares of quarrow-pack's
own time: hashing (SHA-256 of every byte twice, whole file and block, timed
with openssl on the same files) and checking (the reader's walk of the
header, timed as `quarrow-inspect list` of the archive it wrote).
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time


def timed(command, **kwargs):
    """Wall, user and system seconds of one run of `command`."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kwargs)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (wall, after.ru_utime - before.ru_utime,
            after.ru_stime - before.ru_stime)


def median(runs, index):
    return statistics.median(run[index] for run in runs)


def hashing_seconds(tree):
    """User+system time of two SHA-256 passes over every file."""
    files = []
    for root, _, names in os.walk(tree):
        files.extend(os.path.join(root, name) for name in sorted(names)
                     if os.path.isfile(os.path.join(root, name))
                     and not os.path.islink(os.path.join(root, name)))
    total = 0.0
    for start in range(0, len(files), 2000):
        chunk = files[start:start + 2000]
        _, user, system = timed(["openssl", "dgst", "-sha256"] + chunk)
        total += user + system
    return 2 * total


def bench(corpus, args):
    tree = os.path.join(args.data, corpus, "tree")
    out = os.path.join(args.data, corpus, "pack-bench")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    archive = os.path.join(out, "out.asar")
    tarball = os.path.join(out, "out.tar")
    pack_runs, tar_runs, ratios = [], [], []
    for round_ in range(args.rounds):
        def run_pack():
            return timed([args.pack, tree, archive])

        def run_tar():
            if os.path.exists(tarball):
                os.unlink(tarball)
            return timed(["tar", "-cf", tarball, "-C", tree, "."])
        if round_ % 2 == 0:
            pack, tar = run_pack(), run_tar()
        else:
            tar, pack = run_tar(), run_pack()
        pack_runs.append(pack)
        tar_runs.append(tar)
        ratios.append(pack[0] / tar[0])
    check = [timed([args.inspect, "list", archive]) for _ in range(3)]
    pack_cpu = median(pack_runs, 1) + median(pack_runs, 2)
    hashing = hashing_seconds(tree)
    checking = median(check, 1) + median(check, 2)
    size = os.path.getsize(archive)
    shutil.rmtree(out, ignore_errors=True)
    return (f"| {corpus} | {statistics.median(ratios):.2f} "
            f"({min(ratios):.2f}-{max(ratios):.2f}) "
            f"| {median(pack_runs, 0):.2f} / {median(pack_runs, 1):.2f} / "
            f"{median(pack_runs, 2):.2f} "
            f"| {median(tar_runs, 0):.2f} / {median(tar_runs, 1):.2f} / "
            f"{median(tar_runs, 2):.2f} "
            f"| {100 * hashing / pack_cpu:.0f}% | {100 * checking / pack_cpu:.0f}% "
            f"| {size} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pack", required=True)
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("corpora", nargs="+")
    args = parser.parse_args()
    print(f"{args.rounds} rounds; times in seconds, medians; wall / user / "
          "system")
    print()
    print("| corpus | pack / tar (range) | quarrow-pack | tar -cf | hashing "
          "| checking | archive bytes |")
    print("|---|---|---|---|---|---|---|")
    for corpus in args.corpora:
        print(bench(corpus, args))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
