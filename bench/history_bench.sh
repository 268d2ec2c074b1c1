#!/usr/bin/env bash
# A generated Chromium profile of 1,000,000 visits over 50,000 addresses
# (made once, kept in the build folder), read through the browser-history
# library and discovered end to end, each whole discovery paired with the
# sqlite3 command-line tool printing the same join to /dev/null.
#   bench/history_bench.sh [build-dir] [pairs]    (default: build/release, 5)
#   bench/history_bench.sh --scaling [build-dir] [visits...]
#                         125k, 250k, 500k, 1M, 2M and 3M visits (or the
#                         numbers given), 20 visits per address: time and
#                         memory per visit, medians of VANTORY_BENCH_RUNS
#                         runs (3) taken in turns
# VANTORY_BENCH_CPUS=4-7 pins every run to those CPUs; VANTORY_BENCH_APP_MALLOC=1
# gives the discoveries the application's allocator settings.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/pin.sh"
scaling=false
if [ "${1:-}" = "--scaling" ]; then
  scaling=true
  shift
fi
if [ -n "${1:-}" ] && ! [[ $1 =~ ^[0-9]+$ ]]; then
  build=$1
  shift
else
  build=$root/build/release
fi
if $scaling; then
  sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(125000 250000 500000 1000000 2000000 3000000)
else
  pairs=${1:-5}
fi

for program in gen_chromium_profile history_bench discovery_bench; do
  if [ ! -x "$build/bench/$program" ]; then
    echo "history_bench.sh: $build/bench/$program is missing; build first (./test or cmake --build $build)" >&2
    exit 1
  fi
done
if ! command -v sqlite3 >/dev/null; then
  echo "history_bench.sh: the sqlite3 command-line tool is missing (scripts/install-deps --tests)" >&2
  exit 1
fi

# profile <visits>: the home directory of a generated profile, made once.
profile() {
  local visits=$1 home
  if [ "$visits" = 1000000 ]; then home=$build/bench/chromium-home; else home=$build/bench/chromium-home-$visits; fi
  if [ ! -f "$home/.config/chromium/Default/History" ]; then
    "$build/bench/gen_chromium_profile" "$home" --visits "$visits" --urls $((visits / 20)) \
      --hosts "$root/bench/data/registry_hosts.txt" >&2
  fi
  echo "$home"
}

conditions
if $scaling; then
  homes=()
  for visits in "${sizes[@]}"; do homes+=("$(profile "$visits")"); done
  pinned "$build/bench/discovery_bench" scaling --runs "${VANTORY_BENCH_RUNS:-3}" "${homes[@]}"
  exit 0
fi
home=$(profile 1000000)
pinned "$build/bench/history_bench" "$home"
pinned "$build/bench/discovery_bench" stages history "$home"
pinned "$build/bench/discovery_bench" history "$home" "$pairs"
