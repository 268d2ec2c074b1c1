#!/usr/bin/env bash
# Generates the benchmark's address list and parses it with vantory_url and
# with Node's URL in alternating runs of about a second each over the same
# list (Node first in each pair), printing every pair, the median rates, the
# median of the pairs' ratios and each side's peak memory; then the Google
# Benchmark figures of vantory_url alone.
#   bench/url_bench.sh [build-dir] [pairs]     (default: build/release, 5)
# VANTORY_BENCH_CPUS=4-7 pins every run to those CPUs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/pin.sh"
build=${1:-$root/build/release}
pairs=${2:-5}
list=$build/bench/urls.txt
bench=$build/bench/url_bench

if [ ! -x "$bench" ]; then
  echo "url_bench.sh: $bench is missing; build first (./test or cmake --build $build)" >&2
  exit 1
fi
python3 "$root/bench/gen_urls.py" --hosts "$root/bench/data/registry_hosts.txt" \
  --count 50000 --out "$list"

conditions
if command -v node >/dev/null; then
  ours=() theirs=() ratios=() our_peak=0 their_peak=0
  for i in $(seq "$pairs"); do
    node_line=$(pinned node "$root/bench/url_bench_node.mjs" "$list" 1)
    our_line=$(pinned "$bench" "$list" rate 1)
    theirs+=("$(echo "$node_line" | sed -n 's/.*URL: \([0-9]*\) URLs\/s.*/\1/p')")
    ours+=("$(echo "$our_line" | sed -n 's/^vantory_url parse: \([0-9]*\) URLs\/s.*/\1/p')")
    their_peak=$(echo "$node_line" | sed -n 's/.*peak memory \([0-9.]*\) MiB.*/\1/p' | awk -v p="$their_peak" '{ print ($1 > p) ? $1 : p }')
    our_peak=$(echo "$our_line" | sed -n 's/.*peak memory \([0-9.]*\) MiB.*/\1/p' | awk -v p="$our_peak" '{ print ($1 > p) ? $1 : p }')
    ratios+=("$(awk -v a="${ours[-1]}" -v b="${theirs[-1]}" 'BEGIN { printf "%.3f", a / b }')")
    echo "  pair $i: vantory_url ${ours[-1]} URLs/s, node URL ${theirs[-1]} URLs/s, ratio ${ratios[-1]}"
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  awk -v a="$(median "${ours[@]}")" -v b="$(median "${theirs[@]}")" -v r="$(median "${ratios[@]}")" \
    -v n="$pairs" -v pa="$our_peak" -v pb="$their_peak" -v v="$(node --version)" \
    'BEGIN { printf "median of %d pairs: vantory_url %.0f URLs/s, node %s URL %.0f URLs/s, ratio vantory_url / node %.2f; peak RSS vantory_url %.1f MiB, node %.1f MiB\n", n, a, v, b, r, pa, pb }'
else
  echo "node is not installed: no comparison"
fi
echo "vantory_url alone (Google Benchmark):"
pinned "$bench" "$list" --benchmark_min_time=1 2>&1
