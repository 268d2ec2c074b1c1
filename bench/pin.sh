# Sourced by the benchmark scripts: runs a command pinned to the CPUs in
# VANTORY_BENCH_CPUS (a taskset list such as 4-7) when it is set, and tells
# the conditions of the run. On a machine shared with others, pin and repeat.
pinned() {
  if [ -n "${VANTORY_BENCH_CPUS:-}" ]; then
    taskset -c "$VANTORY_BENCH_CPUS" "$@"
  else
    "$@"
  fi
}
conditions() {
  echo "conditions: $(nproc) CPUs, pinned to ${VANTORY_BENCH_CPUS:-none}, load average $(cut -d' ' -f1-3 /proc/loadavg)${VANTORY_BENCH_APP_MALLOC:+, allocator settings of the application}, $(date -u +%FT%TZ)"
}
