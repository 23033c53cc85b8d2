#!/usr/bin/env bash
# The extraction benchmark in one command: builds quarrow and the pack tool
# (release), makes the corpora that are missing, times quarrow against GNU tar
# and bsdtar and prints the table.
#
#   bench/run.sh [--rounds N] [--nice N] [CORPUS...]
#                                             the comparison (default: small
#                                             mixed large wide, 5 rounds;
#                                             --nice -10 as root on a busy
#                                             machine)
#   bench/run.sh scaling [--rounds N]         quarrow alone on growing corpora
#   bench/run.sh syscalls [CORPUS...]         system calls per file (strace)
#   bench/run.sh pack [--rounds N] [CORPUS...]
#                                             quarrow-pack against tar -cf
#                                             (default: small wide)
#   bench/run.sh verify [--rounds N]          quarrow-inspect verify against
#                                             openssl dgst on the large corpus
#                                             with integrity records
#
# Corpora and results go to bench/out/ (or $BENCH_DATA), never into git.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=compare
if [[ ${1-} == scaling || ${1-} == syscalls || ${1-} == verify ||
  ${1-} == pack ]]; then
  mode=$1
  shift
fi
rounds=
corpora=()
extra=()
while (($#)); do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --nice) extra+=(--nice "$2"); shift 2 ;;
    -h | --help) sed -n '2,21p' "$0"; exit 0 ;;
    *) corpora+=("$1"); shift ;;
  esac
done

# Tools from Debian packages, installed when missing and possible.
need=(/usr/bin/time:time tar:tar bsdtar:libarchive-tools diff:diffutils cmake:cmake g++:g++)
[[ $mode == syscalls ]] && need+=(strace:strace)
[[ $mode == verify || $mode == pack ]] && need+=(openssl:openssl)
missing=()
for pair in "${need[@]}"; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || missing+=("${pair#*:}")
done
if ((${#missing[@]})); then
  if [[ $(id -u) == 0 ]]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
  else
    echo "bench: please install: ${missing[*]}" >&2
    exit 1
  fi
fi

# A build of its own: release, and only the two programs the kit runs.
build=build/bench-kit
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARROW_BUILD_TESTS=ON \
  -DQUARROW_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target quarrow quarrow-inspect quarrow-pack \
  quarrow_pack >/dev/null
quarrow=$build/src/quarrow
pack=$build/quarrow_pack
# The floor that extraction is measured against: bench-only, built here.
floor=$build/floor
if [[ ! -x $floor || bench/floor.cc -nt $floor ]]; then
  g++ -std=c++20 -O2 -Wall -Wextra -o "$floor" bench/floor.cc
fi

data=${BENCH_DATA:-bench/out/data}
mkdir -p "$data"

case $mode in
  compare)
    ((${#corpora[@]})) || corpora=(small mixed large wide)
    python3 bench/gen_corpus.py --pack "$pack" --out "$data" "${corpora[@]}"
    python3 bench/run_bench.py --quarrow "$quarrow" --data "$data" \
      --floor "$floor" \
      --rounds "${rounds:-5}" --json "$data/results.json" ${extra[@]+"${extra[@]}"} \
      "${corpora[@]}" |
      tee "$data/results.md"
    ;;
  scaling)
    ((${#corpora[@]})) || corpora=(wide-20k wide-200k wide-2m big-1g big-4g)
    python3 bench/gen_corpus.py --pack "$pack" --out "$data" "${corpora[@]}"
    python3 bench/run_bench.py --quarrow "$quarrow" --data "$data" --scaling \
      --rounds "${rounds:-3}" ${extra[@]+"${extra[@]}"} "${corpora[@]}" |
      tee "$data/scaling.md"
    ;;
  verify)
    python3 bench/gen_corpus.py --pack "$pack" --out "$data" large
    recorded=$data/large/corpus-integrity.asar
    if [[ ! -e $recorded || $recorded -ot $data/large/corpus.asar ]]; then
      python3 bench/add_integrity.py "$data/large/corpus.asar" "$recorded"
    fi
    python3 bench/verify_bench.py --inspect "$build/src/quarrow-inspect" \
      --archive "$recorded" --rounds "${rounds:-5}" | tee "$data/verify.md"
    ;;
  pack)
    ((${#corpora[@]})) || corpora=(small wide)
    python3 bench/gen_corpus.py --pack "$pack" --out "$data" "${corpora[@]}"
    python3 bench/pack_bench.py --pack "$build/src/quarrow-pack" \
      --inspect "$build/src/quarrow-inspect" --data "$data" \
      --rounds "${rounds:-5}" "${corpora[@]}" | tee "$data/pack.md"
    ;;
  syscalls)
    ((${#corpora[@]})) || corpora=(small)
    python3 bench/gen_corpus.py --pack "$pack" --out "$data" "${corpora[@]}"
    python3 bench/run_bench.py --quarrow "$quarrow" --data "$data" \
      --syscalls "${corpora[@]}" | tee "$data/syscalls.md"
    ;;
esac
