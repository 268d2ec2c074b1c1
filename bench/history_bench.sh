#!/usr/bin/env bash
# Generates a Chromium profile with 1,000,000 visits over 50,000 addresses
# (once; kept in the build folder) and reads it through the browser-history
# library and through a whole discovery run, then times the sqlite3 command-line tool printing the same join
# to /dev/null.
#   bench/history_bench.sh [build-dir]     (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
home=$build/bench/chromium-home
history=$home/.config/chromium/Default/History

for program in gen_chromium_profile history_bench history_discovery_bench; do
  if [ ! -x "$build/bench/$program" ]; then
    echo "history_bench.sh: $build/bench/$program is missing; build first (./test or cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -f "$history" ]; then
  "$build/bench/gen_chromium_profile" "$home" --visits 1000000 --urls 50000 \
    --hosts "$root/bench/data/registry_hosts.txt"
fi

"$build/bench/history_bench" "$home"
"$build/bench/history_discovery_bench" "$home"

join='SELECT urls.url, visits.visit_time FROM urls JOIN visits ON urls.id = visits.url;'
start=$(date +%s.%N)
sqlite3 -readonly "$history" "$join" > /dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "sqlite3 CLI join: %.3f s (same rows to /dev/null)\n", e - s }'
