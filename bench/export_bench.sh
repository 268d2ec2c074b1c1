#!/usr/bin/env bash
# A generated 100,000-row KeePassXC export, read with export_bench (rows per
# second of the reader alone and of whole discoveries, Google Benchmark,
# beside the anchors' work on the same file) and discovered end to end, each
# whole discovery process paired with whole processes of `wc -l` counting the
# same file, Python's csv.reader reading it and the sqlite3 tool importing it
# into an in-memory database.
#   bench/export_bench.sh [build-dir] [pairs]     (default: build/release, 5)
# VANTORY_BENCH_CPUS=4-7 pins every run to those CPUs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/pin.sh"
build=${1:-$root/build/release}
pairs=${2:-5}
export_file=$build/bench/keepassxc_export.csv

for program in export_bench discovery_bench; do
  if [ ! -x "$build/bench/$program" ]; then
    echo "export_bench.sh: $build/bench/$program is missing; build first (./test or cmake --build $build)" >&2
    exit 1
  fi
done
if ! command -v sqlite3 >/dev/null; then
  echo "export_bench.sh: the sqlite3 command-line tool is missing (scripts/install-deps --tests)" >&2
  exit 1
fi
python3 "$root/bench/gen_keepassxc_export.py" --rows 100000 --out "$export_file"
conditions
pinned "$build/bench/export_bench" "$export_file" --benchmark_min_time=2
pinned "$build/bench/discovery_bench" stages export "$export_file"
pinned "$build/bench/discovery_bench" export "$export_file" "$pairs"
