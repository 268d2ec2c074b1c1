#!/usr/bin/env bash
# The service registry loaded in fresh processes: registry_bench (the
# embedded document read, the entries and indices built), each run paired
# with a fresh Node process parsing the same document with JSON.parse.
#   bench/registry_bench.sh [build-dir] [pairs]   (default: build/release, 5)
# VANTORY_BENCH_CPUS=4-7 pins every run to those CPUs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/pin.sh"
build=${1:-$root/build/release}
pairs=${2:-5}
bench=$build/bench/registry_bench
document=$root/libs/core/data/services.json

if [ ! -x "$bench" ]; then
  echo "registry_bench.sh: $bench is missing; build first (./test or cmake --build $build)" >&2
  exit 1
fi
conditions
pinned "$bench"
if ! command -v node >/dev/null; then
  echo "node is not installed: no comparison"
  exit 0
fi
ours=() theirs=()
for i in $(seq "$pairs"); do
  theirs+=("$(pinned node "$root/bench/registry_bench_node.mjs" "$document")")
  ours+=("$(pinned "$bench" load | sed -n 's/.*: \([0-9.]*\) ms$/\1/p')")
  echo "  pair $i: load + index ${ours[-1]} ms, node JSON.parse ${theirs[-1]} ms"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a=$(median "${ours[@]}") b=$(median "${theirs[@]}")
awk -v a="$a" -v b="$b" -v n="$pairs" 'BEGIN { printf "median of %d pairs: load + index %.1f ms, node JSON.parse %.1f ms, ratio %.2f\n", n, a, b, a / b }'
