#!/usr/bin/env bash
# Generates a 100,000-row KeePassXC export and reads it with export_bench,
# which prints rows per second and the time `wc -l` takes for the same file.
#   bench/export_bench.sh [build-dir]     (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
export_file=$build/bench/keepassxc_export.csv
bench=$build/bench/export_bench

if [ ! -x "$bench" ]; then
  echo "export_bench.sh: $bench is missing; build first (./test or cmake --build $build)" >&2
  exit 1
fi
python3 "$root/bench/gen_keepassxc_export.py" --rows 100000 --out "$export_file"
"$bench" "$export_file" --benchmark_min_time=2
