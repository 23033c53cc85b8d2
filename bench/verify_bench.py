#!/usr/bin/env python3
"""Times quarrow-inspect verify against openssl dgst -sha256 on one archive.

  verify_bench.py --inspect PATH --archive PATH [--rounds N]

The two run in alternating rounds, so that both meet the same machine; the
ratio of the median wall times is the figure. verify hashes every byte
twice (whole file and block) where openssl hashes it once.
"""

import argparse
import statistics
import subprocess
import sys
import time


def timed(command):
    start = time.perf_counter()
    result = subprocess.run(command, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("%s exited with %d" % (command[0], result.returncode))
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--archive", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    commands = {
        "quarrow-inspect verify": [options.inspect, "verify", options.archive],
        "openssl dgst -sha256": ["openssl", "dgst", "-sha256", options.archive],
    }
    # A first, untimed run of each brings the archive into the page cache.
    for command in commands.values():
        timed(command)
    times = {name: [] for name in commands}
    for _ in range(options.rounds):
        for name, command in commands.items():
            times[name].append(timed(command))
    print("| command | median wall (s) | runs |")
    print("|---|---:|---|")
    for name, values in times.items():
        print("| %s | %.3f | %s |" % (name, statistics.median(values),
                                       " ".join("%.3f" % v for v in values)))
    ratio = (statistics.median(times["quarrow-inspect verify"]) /
             statistics.median(times["openssl dgst -sha256"]))
    print("\nverify / openssl dgst: %.2f (target: at most 2.2)" % ratio)
    return 0


if __name__ == "__main__":
    sys.exit(main())
