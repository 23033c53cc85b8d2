#!/usr/bin/env bash
# Soak runs of the built executable, for people, not for CI: peak memory and
# time on archives whose cost must not grow with what they hold.
#
#   bench/soak.sh [quarrow executable] [work directory]
#
# 1. One 6 GiB file (its data area is sparse, so the archive costs no disk):
#    peak RSS must stay what it is for a 1 MiB file.
# 2. Chains of link entries, ending nowhere (one pass down the chain) or at a
#    file (every link written as a copy): time must grow linearly with the
#    chain's length.
# 3. Fan-outs of links, each level holding a file and two links to the next:
#    time per copy must stay level as the copies double.
#
# Needs GNU time (/usr/bin/time) and about 7 GiB of free disk for the output.
set -euo pipefail
cd "$(dirname "$0")/.."

quarrow=${1:-build/release/src/quarrow}
work=${2:-bench/out/soak}
[[ -x $quarrow ]] || {
  echo "no executable at $quarrow (cmake --workflow --preset release)" >&2
  exit 2
}
rm -rf "$work"
mkdir -p "$work"

le32() {
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"
  printf "\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"
}

# archive <header text file> <archive>: prefix, frame and text; the caller
# appends or sizes the data area.
archive() {
  local length pad
  length=$(stat -c %s "$1")
  pad=$(((4 - length % 4) % 4))
  {
    le32 4
    le32 $((8 + length + pad))
    le32 $((4 + length + pad))
    le32 "$length"
    cat "$1"
    head -c "$pad" /dev/zero
  } >"$2"
}

# run <label> <archive>: extracts into $work/out and prints seconds and peak
# RSS; leaves "seconds kib" in $work/last.
run() {
  rm -rf "$work/out"
  /usr/bin/time -f '%e %M' -o "$work/time" "$quarrow" "$2" "$work/out" \
    >"$work/stdout" 2>"$work/stderr" || true
  # GNU time puts a note first when the command fails; the numbers are last.
  read -r seconds kib < <(tail -n 1 "$work/time")
  printf '%-34s %8.2f s %8d KiB  %s\n' "$1" "$seconds" "$kib" \
    "$(cat "$work/stdout" "$work/stderr")"
  echo "$seconds $kib" >"$work/last"
}

echo "== one large file"
small=$((1 << 20))
large=$((6 << 30))
for size in $small $large; do
  echo "{\"files\":{\"big\":{\"size\":$size,\"offset\":0}}}" | tr -d '\n' \
    >"$work/header"
  archive "$work/header" "$work/big.asar"
  truncate -s "+$size" "$work/big.asar"
  run "file of $size bytes" "$work/big.asar"
  read -r _ kib <"$work/last"
  written=$(stat -c %s "$work/out/big" 2>/dev/null || echo 0)
  [[ $written == "$size" ]] || {
    echo "wrote $written bytes, not $size" >&2
    exit 1
  }
  if ((size == small)); then
    baseline=$kib
  fi
done
rm -rf "$work/out" "$work/big.asar"
# Allocator and kernel noise aside, nothing may scale with the file.
if ((kib > baseline + 4096)); then
  echo "peak RSS grew from $baseline KiB to $kib KiB" >&2
  exit 1
fi
echo "peak RSS flat: $baseline KiB for $small bytes, $kib KiB for $large bytes"

echo "== link chains"
for count in 25000 50000 100000; do
  for end in missing f; do
    awk -v n="$count" -v end="$end" 'BEGIN {
      printf "{\"files\":{\"f\":{\"size\":1,\"offset\":0}"
      for (i = 0; i < n; i++) {
        printf ",\"l%07d\":{\"link\":\"", i
        if (i + 1 < n) printf "l%07d\"}", i + 1; else printf "%s\"}", end
      }
      printf "}}"
    }' >"$work/header"
    archive "$work/header" "$work/chain.asar"
    printf x >>"$work/chain.asar"
    run "$count links ending at \"$end\"" "$work/chain.asar"
  done
done

echo "== fan-outs of links"
for levels in 10 11 12 13; do
  awk -v n="$levels" 'BEGIN {
    printf "{\"files\":{"
    for (k = 0; k <= n; k++) {
      printf "%s\"d%02d\":{\"files\":{\"f\":{\"size\":1,\"offset\":0}", \
        (k ? "," : ""), k
      if (k < n) printf ",\"a\":{\"link\":\"d%02d\"},\"b\":{\"link\":\"d%02d\"}", \
        k + 1, k + 1
      printf "}}"
    }
    printf "}}"
  }' >"$work/header"
  archive "$work/header" "$work/fan.asar"
  printf x >>"$work/fan.asar"
  copies=$(((2 << (levels + 1)) - levels - 3))
  run "$levels levels, $copies copies" "$work/fan.asar"
  read -r seconds _ <"$work/last"
  awk -v s="$seconds" -v c="$copies" \
    'BEGIN { printf "%34s %8.1f us per copy\n", "", s * 1e6 / c }'
done
rm -rf "$work"
