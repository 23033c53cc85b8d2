#!/usr/bin/env python3
"""Times quarrow against GNU tar and bsdtar on the corpora of gen_corpus.py.

Each round runs every tool once, in an order that rotates from round to
round, each into a fresh empty directory on the same file system as the
corpus. Creating that directory, removing the output afterwards and the
`sync` that follows are outside the timed region. Reported per tool: the
median wall, user and system time, the median peak RSS, and the median of
the round-by-round ratio of the tool's wall time to GNU tar's.

    run_bench.py --quarrow BIN --data DIR [--rounds N] corpus...
    run_bench.py --quarrow BIN --data DIR --scaling corpus...
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

TOOLS = ("quarrow", "tar", "bsdtar")
# Further quarrow builds to time beside the main one, by name.
OTHER_BUILDS = {}
# The floor (bench/floor.cc): the least a program can do to write the tree.
FLOOR = None
# A prefix for every timed command, such as ["nice", "-n", "-10"].
PRIORITY = []
# quarrow / GNU tar wall-time targets (medians of same-round ratios).
TARGETS = {"small": 0.85, "mixed": 0.75, "large": 0.65, "wide": 0.85}
MIB = 1 << 20


def command_for(tool, quarrow, corpus, output):
    if tool == "quarrow":
        return [quarrow, os.path.join(corpus, "corpus.asar"), output]
    if tool in OTHER_BUILDS:
        return [OTHER_BUILDS[tool], os.path.join(corpus, "corpus.asar"),
                output]
    if tool == "floor":
        return [FLOOR, floor_listing(quarrow, corpus),
                os.path.join(corpus, "corpus.asar"), output]
    if tool == "tar":
        return ["tar", "-xf", os.path.join(corpus, "corpus.tar"), "-C", output]
    return ["bsdtar", "-xf", os.path.join(corpus, "corpus.tar"), "-C", output]


def floor_listing(quarrow, corpus):
    """The floor's listing of a corpus, made once with quarrow-inspect (which
    lies beside quarrow) outside any timed run."""
    listing = os.path.join(corpus, "floor.list")
    if os.path.exists(listing):
        return listing
    inspect = os.path.join(os.path.dirname(quarrow), "quarrow-inspect")
    lines = subprocess.run([inspect, "list", "--json",
                            os.path.join(corpus, "corpus.asar")],
                           check=True, capture_output=True).stdout
    with open(listing + ".new", "w") as out:
        for line in lines.decode().splitlines():
            entry = json.loads(line)
            if entry["kind"] == "directory":
                out.write("d %s\n" % entry["path"])
            else:
                out.write("f %d %d %s\n" % (entry["offset"], entry["size"],
                                             entry["path"]))
    os.rename(listing + ".new", listing)
    return listing


def timed_run(command, scratch):
    """Runs `command` with its output discarded; returns wall, user and sys
    seconds and the peak RSS in bytes."""
    # GNU time reports the peak RSS of the command itself. The rusage that
    # wait4 gives for a child of this script would not do: a child starts as
    # a copy of the Python process, and its peak counts that copy.
    report = os.path.join(scratch, "time.out")
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        process = subprocess.Popen(PRIORITY + ["/usr/bin/time", "-f", "%M",
                                               "-o", report] + command,
                                   stdout=null, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.perf_counter() - start
        process.returncode = os.waitstatus_to_exitcode(status)
        error = process.stderr.read().decode(errors="replace")
        process.stderr.close()
    if process.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" %
                           (" ".join(command), process.returncode, error))
    with open(report) as source:
        peak_kib = int(source.read().split()[-1])
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime,
            "rss": peak_kib * 1024}


def remove_tree(path):
    if os.path.lexists(path):
        # rm is much faster than shutil on trees of millions of files.
        subprocess.run(["rm", "-rf", "--", path], check=True)


def settle():
    # Writes back what the last run and its removal left, so that one tool's
    # dirty pages do not slow the next one down.
    os.sync()


def verify(tree, output):
    result = subprocess.run(["diff", "-rq", tree, output],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        raise RuntimeError("quarrow's output differs from the tree:\n" +
                           result.stdout.decode(errors="replace")[:2000])


def load_info(corpus):
    with open(os.path.join(corpus, "info.json")) as source:
        return json.load(source)


def run_corpus(name, options):
    corpus = os.path.join(options.data, name)
    info = load_info(corpus)
    work = os.path.join(options.data, "work")
    remove_tree(work)
    os.makedirs(work)
    samples = {tool: [] for tool in TOOLS}
    ratios = {tool: [] for tool in TOOLS}
    cpu_ratios = {tool: [] for tool in TOOLS}
    # Outputs of corpora with many files and little data stay until the
    # corpus is done. On ext4 without a journal, new inodes skip those freed
    # in the last minute or so: removing one run's hundreds of thousands of
    # files right before the next would make every tool pay for that scan,
    # which no extraction into a fresh directory does. Outputs with much
    # data go at once: kept, they would fill the page cache, and every later
    # run would pay for reclaiming it instead.
    runs = options.rounds * len(TOOLS)
    keep = runs * info["bytes"] <= (1 << 30) and \
        runs * info["files"] <= 4000000
    for round_index in range(options.rounds):
        shift = round_index % len(TOOLS)
        order = TOOLS[shift:] + TOOLS[:shift]
        walls = {}
        for tool in order:
            output = os.path.join(work, "%s-%d" % (tool, round_index))
            os.mkdir(output)
            settle()
            sample = timed_run(command_for(tool, options.quarrow, corpus,
                                           output), work)
            if tool == "quarrow" and round_index == 0 and options.verify:
                verify(os.path.join(corpus, "tree"), output)
            if not keep:
                remove_tree(output)
            samples[tool].append(sample)
            walls[tool] = sample["wall"]
        tar_cpu = samples["tar"][-1]["user"] + samples["tar"][-1]["sys"]
        for tool in TOOLS:
            ratios[tool].append(walls[tool] / walls["tar"])
            cpu = samples[tool][-1]["user"] + samples[tool][-1]["sys"]
            cpu_ratios[tool].append(cpu / tar_cpu if tar_cpu else 0.0)
        print("  %s round %d: %s" % (name, round_index + 1, "  ".join(
            "%s %.3fs" % (tool, walls[tool]) for tool in TOOLS)),
              file=sys.stderr, flush=True)
    remove_tree(work)
    rows = []
    for tool in TOOLS:
        # Same-round wall ratio to the floor, where it ran.
        floor_ratio = None
        if "floor" in TOOLS:
            floor_ratio = statistics.median(
                mine["wall"] / floor["wall"]
                for mine, floor in zip(samples[tool], samples["floor"]))
        rows.append({
            "floor_ratio": floor_ratio,
            "corpus": name,
            "tool": tool,
            "wall": statistics.median(s["wall"] for s in samples[tool]),
            "user": statistics.median(s["user"] for s in samples[tool]),
            "sys": statistics.median(s["sys"] for s in samples[tool]),
            "rss": statistics.median(s["rss"] for s in samples[tool]),
            "ratio": statistics.median(ratios[tool]),
            "cpu_ratio": statistics.median(cpu_ratios[tool]),
            "rounds": samples[tool],
            "info": info,
        })
    return rows


def describe(info):
    return "%d files, %.0f MiB data, header %.1f MiB" % (
        info["files"], info["bytes"] / MIB, info["header_bytes"] / MIB)


def print_table(rows, rounds):
    print()
    print("Extraction, median of %d rounds (ratio: median of same-round "
          "wall / GNU tar wall)" % rounds)
    print()
    print("| corpus | tool | wall s | user s | sys s | peak RSS MiB | "
          "/ GNU tar | target | CPU / GNU tar | RSS limit MiB | / floor |")
    print("|---|---|---:|---:|---:|---:|---:|---|---:|---|---:|")
    for row in rows:
        target = ""
        limit = ""
        if row["tool"] == "quarrow":
            if row["corpus"] in TARGETS:
                met = row["ratio"] <= TARGETS[row["corpus"]]
                target = "<= %.2f %s" % (TARGETS[row["corpus"]],
                                         "met" if met else "MISSED")
            rss_limit = 16 * MIB + 4 * row["info"]["header_bytes"]
            limit = "%.1f %s" % (rss_limit / MIB,
                                 "met" if row["rss"] <= rss_limit else
                                 "MISSED")
        floor = ("%.2f" % row["floor_ratio"]
                 if row["floor_ratio"] is not None else "")
        print("| %s | %s | %.3f | %.3f | %.3f | %.1f | %.2f | %s | %.2f | "
              "%s | %s |" % (row["corpus"], row["tool"], row["wall"],
                             row["user"], row["sys"], row["rss"] / MIB,
                             row["ratio"], target, row["cpu_ratio"], limit,
                             floor))
    print()
    for corpus in dict.fromkeys(row["corpus"] for row in rows):
        info = next(r["info"] for r in rows if r["corpus"] == corpus)
        print("- %s: %s" % (corpus, describe(info)))


def run_scaling(names, options):
    """quarrow alone: time and peak RSS as the corpus grows."""
    work = os.path.join(options.data, "work")
    remove_tree(work)
    os.makedirs(work)
    print()
    print("Scaling, quarrow alone, median of %d runs" % options.rounds)
    print()
    print("| corpus | files | data MiB | header MiB | wall s | user s | "
          "sys s | peak RSS MiB | RSS limit MiB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name in names:
        corpus = os.path.join(options.data, name)
        info = load_info(corpus)
        samples = []
        for round_index in range(options.rounds):
            output = os.path.join(work, "quarrow-%d" % round_index)
            os.mkdir(output)
            settle()
            samples.append(timed_run(command_for("quarrow", options.quarrow,
                                                 corpus, output), work))
            remove_tree(output)
            print("  %s run %d: %.3fs" % (name, round_index + 1,
                                          samples[-1]["wall"]),
                  file=sys.stderr, flush=True)
        limit = 16 * MIB + 4 * info["header_bytes"]
        print("| %s | %d | %.0f | %.2f | %.3f | %.3f | %.3f | %.1f | %.1f |" %
              (name, info["files"], info["bytes"] / MIB,
               info["header_bytes"] / MIB,
               statistics.median(s["wall"] for s in samples),
               statistics.median(s["user"] for s in samples),
               statistics.median(s["sys"] for s in samples),
               statistics.median(s["rss"] for s in samples) / MIB,
               limit / MIB), flush=True)
    remove_tree(work)


def count_syscalls(names, options):
    """Counts each tool's system calls with `strace -c`, per file written."""
    work = os.path.join(options.data, "work")
    remove_tree(work)
    os.makedirs(work)
    for name in names:
        corpus = os.path.join(options.data, name)
        info = load_info(corpus)
        counts = {}
        for tool in TOOLS:
            output = os.path.join(work, tool)
            os.mkdir(output)
            summary = os.path.join(work, tool + ".strace")
            subprocess.run(["strace", "-f", "-c", "-o", summary] +
                           command_for(tool, options.quarrow, corpus, output),
                           check=True, stdout=subprocess.DEVNULL)
            counts[tool] = parse_strace_summary(summary)
            remove_tree(output)
        print()
        print("System calls on %s (%s), per file written" %
              (name, describe(info)))
        print()
        print("| call | " + " | ".join(TOOLS) + " |")
        print("|---|" + "---:|" * len(TOOLS))
        calls = sorted({call for tool in TOOLS for call in counts[tool]},
                       key=lambda call: -counts["quarrow"].get(call, 0))
        files = info["files"]
        for call in calls:
            cells = ["%.2f" % (counts[tool].get(call, 0) / files)
                     for tool in TOOLS]
            if all(cell == "0.00" for cell in cells):
                continue
            print("| %s | %s |" % (call, " | ".join(cells)))
        print("| total | %s |" % " | ".join(
            "%.2f" % (sum(counts[tool].values()) / files) for tool in TOOLS))
    remove_tree(work)


def parse_strace_summary(path):
    counts = {}
    with open(path) as summary:
        for line in summary:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if len(fields) >= 5 and fields[3].isdigit() and \
                    not fields[-1].startswith("total"):
                counts[fields[-1]] = int(fields[3])
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--quarrow", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--no-verify", dest="verify", action="store_false",
                        help="skip comparing quarrow's first output with "
                        "the tree")
    parser.add_argument("--scaling", action="store_true",
                        help="time quarrow alone on each corpus")
    parser.add_argument("--syscalls", action="store_true",
                        help="count each tool's system calls with strace")
    parser.add_argument("--json", help="also write the rows here")
    parser.add_argument("--nice", type=int,
                        help="run every timed command at this niceness (a "
                        "negative one, as root, keeps other work on a shared "
                        "machine from preempting the tools)")
    parser.add_argument("--tools", help="comma-separated tools to time "
                        "(GNU tar is always timed: it is the yardstick)")
    parser.add_argument("--also", action="append", default=[],
                        metavar="NAME=BINARY",
                        help="time another quarrow build too, for example "
                        "one made from an earlier commit")
    parser.add_argument("--floor", metavar="BINARY",
                        help="time the floor too (bench/floor.cc): mkdir, "
                        "open, one kernel copy and close for each entry")
    parser.add_argument("corpora", nargs="+")
    options = parser.parse_args()
    options.quarrow = os.path.abspath(options.quarrow)
    global TOOLS
    if options.nice is not None:
        PRIORITY.extend(["nice", "-n", str(options.nice)])
    if options.floor:
        global FLOOR
        FLOOR = os.path.abspath(options.floor)
        TOOLS = TOOLS + ("floor",)
    for pair in options.also:
        name, _, binary = pair.partition("=")
        OTHER_BUILDS[name] = os.path.abspath(binary)
        TOOLS = TOOLS + (name,)
    if options.tools:
        TOOLS = tuple(tool for tool in TOOLS if tool in
                      options.tools.split(",") or tool == "tar")
    if options.scaling:
        run_scaling(options.corpora, options)
        return 0
    if options.syscalls:
        count_syscalls(options.corpora, options)
        return 0
    rows = []
    for name in options.corpora:
        print("timing %s" % name, file=sys.stderr, flush=True)
        rows.extend(run_corpus(name, options))
    print_table(rows, options.rounds)
    if options.json:
        with open(options.json, "w") as out:
            json.dump(rows, out, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
