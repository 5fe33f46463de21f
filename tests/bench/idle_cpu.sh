#!/usr/bin/env bash
# Benchmark: CPU use of the controller's idle main loop, in % of one core, measured from /proc/<pid>/stat
# over about 10 s. Without --scenario there is no simulator at all (no serial ports, no modules); with it
# the instrument simulator (unitsim, beside the controller program) plays that scenario on the bus, e.g.
# "empty": ports there, no module answering. Prints the figure.
# Usage: tests/bench/idle_cpu.sh [--scenario empty|full|FILE] [path/to/nebm7200] [seconds]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
scenario=""
if [ "${1:-}" = "--scenario" ]; then
  [ $# -ge 2 ] || { echo "--scenario needs a name or a file" >&2; exit 1; }
  scenario=$2
  shift 2
  if [ -f "$scenario" ]; then scenario=$(cd "$(dirname "$scenario")" && pwd)/$(basename "$scenario"); fi
fi
bin=${1:-$here/build/nebm7200}
seconds=${2:-10}
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
[ -x "$bin" ] || { echo "no controller program at $bin (build first)" >&2; exit 1; }
sim=$(dirname "$bin")/unitsim
if [ -n "$scenario" ] && [ ! -x "$sim" ]; then echo "no simulator at $sim (build unitsim)" >&2; exit 1; fi

root=$(mktemp -d /tmp/neb-bench.XXXXXX)
pgid=""
simpid=""
cleanup() {
  [ -n "$pgid" ] && kill -TERM -- "-$pgid" 2>/dev/null || true
  sleep 0.2
  [ -n "$pgid" ] && kill -KILL -- "-$pgid" 2>/dev/null || true
  if [ -n "$simpid" ]; then kill -TERM "$simpid" 2>/dev/null || true; wait "$simpid" 2>/dev/null || true; fi
  [ -n "${KEEP_ROOT:-}" ] && echo "kept $root" >&2 || rm -rf "$root"
}
trap cleanup EXIT

mkdir -p "$root/bin" "$root/var/tmp" "$root/yaffs/home/ext/www"
if [ -x "$here/unit/busybox" ]; then
  cp "$here/unit/busybox" "$root/bin/busybox"
else
  # Stand-in: records each call and does nothing.
  printf '#!/bin/sh\necho "$*" >> "%s/busybox.calls"\nexit 0\n' "$root" > "$root/bin/busybox"
  chmod 0755 "$root/bin/busybox"
fi

# The simulator first: it makes the ports the controller opens at start-up.
if [ -n "$scenario" ]; then
  "$sim" --root "$root" --headless --scenario "$scenario" </dev/null >"$root/unitsim.out" 2>&1 &
  simpid=$!
  for _ in $(seq 100); do [ -e "$root/sim/ready" ] && break; sleep 0.1; done
  [ -e "$root/sim/ready" ] || { echo "the simulator did not start:" >&2; cat "$root/unitsim.out" >&2; exit 1; }
fi

# The daemon forks and its parent exits: run it inside a new session so the whole group can be found
# and stopped, and read the daemon's pid from the group.
cd "$root/yaffs/home"
setsid env NEB_UNIT_ROOT="$root" "$bin" </dev/null >"$root/stdout" 2>"$root/stderr" &
starter=$!
pgid=$starter
wait "$starter" || { echo "the controller did not start:" >&2; cat "$root/stderr" >&2; exit 1; }

daemon=""
for _ in $(seq 100); do
  daemon=$(ps -o pid= -g "$pgid" 2>/dev/null | tr -d ' ' | head -n1 || true)
  [ -n "$daemon" ] && break
  sleep 0.05
done
[ -n "$daemon" ] || { echo "no daemon process found" >&2; exit 1; }

# Let the start-up finish (its own pauses take a few seconds; without a front panel on the bus its
# firmware load is tried five times first), then measure the idle loop.
for _ in $(seq 900); do
  grep -q "Initialize" log/action 2>/dev/null && [ -d mmc ] && break
  sleep 0.1
done
sleep 1
echo "daemon $daemon: $(cat /proc/$daemon/comm) state $(awk "{print \$3}" /proc/$daemon/stat)" >&2
hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$daemon/stat"; }
t0=$(cpu); s0=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu); s1=$(date +%s.%N)
awk -v a="$t0" -v b="$t1" -v s="$s0" -v e="$s1" -v hz="$hz" \
  -v bus="${scenario:+ (simulated bus: $scenario)}" \
  'BEGIN { printf "idle main loop CPU use%s: %.2f %% of one core (over %.1f s)\n", bus, 100 * (b - a) / hz / (e - s), e - s }'
