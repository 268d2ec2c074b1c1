#!/usr/bin/env bash
# Generates a 20,000-message mailbox (once; kept in the build folder), serves
# it with Dovecot on free loopback ports (scripts/dovecot-peer), and times a
# whole discovery over it beside a raw two-connection header fetch of the
# same mailboxes by a Python standard-library script. Dovecot's indexes are
# built by a first untimed fetch; then each side runs three times and the
# best of each is compared.
#   bench/email_bench.sh [build-dir]     (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
program=$build/bench/email_discovery_bench
messages=20000
user=bench
password=bench

if [ ! -x "$program" ]; then
  echo "email_bench.sh: $program is missing; build first (./test or cmake --build $build)" >&2
  exit 1
fi
command -v dovecot >/dev/null || { echo "email_bench.sh: dovecot is not installed (package dovecot-imapd)" >&2; exit 1; }

dir=$build/bench/dovecot-$messages
maildir=$dir/mail/$user/Maildir
if [ ! -f "$maildir/dovecot-uidlist" ]; then
  rm -rf "$dir"
  mkdir -p "$maildir"
  python3 "$root/bench/gen_mailbox.py" "$maildir" --messages "$messages" --hosts "$root/bench/data/registry_hosts.txt"
fi

started=$("$root/scripts/dovecot-peer" start "$dir" "$user:$password")
trap '"$root/scripts/dovecot-peer" stop "$dir"' EXIT
port=$(sed -n 's/.*plain=\([0-9]*\).*/\1/p' <<< "$started")

raw() { python3 "$root/bench/raw_imap_fetch.py" "$port" "$user" "$password"; }
raw > /dev/null  # builds Dovecot's indexes

best_raw= best_discovery=
for _ in 1 2 3; do
  read -r seconds headers < <(raw)
  best_raw=$(awk -v a="$seconds" -v b="${best_raw:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
  read -r seconds slices accounts unmatched element_errors source_errors estimate collect aggregate memory \
    < <("$program" "$port" "$user" "$password")
  best_discovery=$(awk -v a="$seconds" -v b="${best_discovery:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
done

printf 'mailbox: %d messages in 4 folders (Dovecot, 127.0.0.1, plain)\n' "$messages"
printf 'raw header fetch (Python imaplib, two connections): %.3f s (%d header sections)\n' "$best_raw" "$headers"
printf 'discovery end to end:                              %.3f s (%d slices, %d accounts, %d unmatched, %d element errors, %d source errors; peak memory %.1f MiB)\n' \
  "$best_discovery" "$slices" "$accounts" "$unmatched" "$element_errors" "$source_errors" "$memory"
printf '  last run: estimate %.3f s, collect %.3f s, merge and aggregation %.3f s\n' "$estimate" "$collect" "$aggregate"
awk -v d="$best_discovery" -v r="$best_raw" 'BEGIN { printf "ratio discovery / raw fetch: %.2f (target: at most 1.5)\n", d / r }'
