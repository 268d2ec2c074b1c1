#!/usr/bin/env bash
# Generates the benchmark's address list and parses it with vantory_url and
# with Node's URL, printing both rates and their ratio.
#   bench/url_bench.sh [build-dir]     (default: build/release)
# VANTORY_BENCH_CPUS=4-7 pins both to those CPUs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/pin.sh"
build=${1:-$root/build/release}
list=$build/bench/urls.txt
bench=$build/bench/url_bench

if [ ! -x "$bench" ]; then
  echo "url_bench.sh: $bench is missing; build first (./test or cmake --build $build)" >&2
  exit 1
fi
python3 "$root/bench/gen_urls.py" --hosts "$root/bench/data/registry_hosts.txt" \
  --count 50000 --out "$list"

conditions
report=$(pinned "$bench" "$list" --benchmark_min_time=2 2>&1)
echo "$report"
ours=$(echo "$report" | sed -n 's/^vantory_url parse: \([0-9]*\) URLs\/s$/\1/p')
if command -v node >/dev/null; then
  node_line=$(pinned node "$root/bench/url_bench_node.mjs" "$list")
  echo "$node_line"
  theirs=$(echo "$node_line" | sed -n 's/.*URL: \([0-9]*\) URLs\/s.*/\1/p')
  awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio vantory_url / node: %.2f\n", a / b }'
else
  echo "node is not installed: no comparison"
fi
