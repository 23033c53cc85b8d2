#!/usr/bin/env python3
"""Packing against tar: quarrow-pack and `tar -cf` write the same tree into
the same file system, in alternating rounds.

    pack_bench.py --pack BIN --inspect BIN --data DIR [--rounds N] CORPUS...

For each round the two tools run back to back (which goes first alternates),
and the round's ratio is quarrow-pack's wall time over tar's: a busy machine
slows both alike. Reported per corpus: the median of the rounds' ratios, the
median wall, user and system times of both, and two shares of quarrow-pack's
own CPU time: hashing (SHA-256 of every byte once, twice for files over one
4 MiB block, at the rate libcrypto hashes a buffer in this process) and
checking (the reader's walk of the header, timed as `quarrow-inspect list`
of the archive it wrote). The CPU column is the ratio of user plus system
time: quarrow-pack syncs the archive to disk before it renames it into
place, which tar does not, so on a disk the wall ratio also shows that.
"""

import argparse
import hashlib
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time


BLOCK = 4 << 20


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
    """CPU seconds that SHA-256 takes over the bytes that packing hashes:
    a file of one 4 MiB block once, a longer one twice (whole and blocks).
    The rate is the same libcrypto's, timed in this process on a buffer, so
    that no per-file start-up of a tool is counted."""
    hashed = 0
    for root, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path):
                size = os.path.getsize(path)
                hashed += size if size <= BLOCK else 2 * size
    buffer = bytes(1 << 20)
    rounds = 256
    start = time.process_time()
    for _ in range(rounds):
        hashlib.sha256(buffer).digest()
    per_byte = (time.process_time() - start) / (rounds * len(buffer))
    return hashed * per_byte


def bench(corpus, args):
    tree = os.path.join(args.data, corpus, "tree")
    out = os.path.join(args.data, corpus, "pack-bench")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    archive = os.path.join(out, "out.asar")
    tarball = os.path.join(out, "out.tar")
    pack_runs, tar_runs, ratios, cpu_ratios = [], [], [], []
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
        cpu_ratios.append((pack[1] + pack[2]) / (tar[1] + tar[2]))
    check = [timed([args.inspect, "list", archive]) for _ in range(3)]
    pack_cpu = median(pack_runs, 1) + median(pack_runs, 2)
    hashing = hashing_seconds(tree)
    checking = median(check, 1) + median(check, 2)
    size = os.path.getsize(archive)
    shutil.rmtree(out, ignore_errors=True)
    return (f"| {corpus} | {statistics.median(ratios):.2f} "
            f"({min(ratios):.2f}-{max(ratios):.2f}) "
            f"| {statistics.median(cpu_ratios):.2f} "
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
    print("| corpus | pack / tar wall (range) | CPU | quarrow-pack | tar -cf "
          "| hashing | checking | archive bytes |")
    print("|---|---|---|---|---|---|---|---|")
    for corpus in args.corpora:
        print(bench(corpus, args))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
