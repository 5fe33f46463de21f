#!/usr/bin/env bash
# Benchmark: the round trip of a remote query from the web, "vestra.cgi?REMOTE+E?" through the real web
# server, on a whole unit (simulator with a full instrument, controller, web server) started by run.sh.
# Prints the median time in ms when the query is asked alone (the exchange idle for a while), back to
# back (right after the answer of the same query) and right after a STAT request, and how the latter two
# compare with the first: a request before the query should cost it next to nothing. Then 1, 10 and 50
# clients ask "REMOTE+TST?" at once for --seconds each: the answered queries per second, how many got no
# answer or a refusal, and the median and 95th-percentile round trip of the answered ones.
# Usage: tests/bench/web_round_trip.sh [--build-dir DIR] [--http-port N] [--rounds N] [--seconds N]
#   --build-dir DIR  programs already built in DIR (default build/bench-web, an optimised build made here)
#   --http-port N    the web server's port on 127.0.0.1 (default 18472)
#   --rounds N       samples of each kind (default 25)
#   --seconds N      how long each number of clients asks (default 15)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd -P)
build=""
port=18472
rounds=25
seconds=15
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd -P); shift 2 ;;
    --http-port) port=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--http-port N] [--rounds N] [--seconds N]" >&2; exit 1 ;;
  esac
done
if [ -z "$build" ]; then
  build=$src/build/bench-web
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  cmake --build "$build" --target nebm7200 unitsim vestra >/dev/null
fi
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

root=$(mktemp -d /tmp/neb-webbench.XXXXXX)
runner=""
cleanup() {
  if [ -n "$runner" ]; then
    kill -TERM "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  [ -n "${KEEP_ROOT:-}" ] && echo "kept $root" >&2 || rm -rf "$root"
}
trap cleanup EXIT

"$src/run.sh" --headless --root "$root" --http-port "$port" --build-dir "$build" </dev/null >"$root/run.out" 2>&1 &
runner=$!
url=http://127.0.0.1:$port/vestra.cgi

# One request; prints its round trip in ms (curl's total time).
ask() { curl -s -o /dev/null -w '%{time_total}\n' "$url?$1" | awk '{ printf "%.1f\n", $1 * 1000 }'; }

# Up once the controller answers the query from the web (its start-up takes a few seconds).
up=0
for _ in $(seq 300); do
  if [ "$(curl -s "$url?REMOTE+E?" 2>/dev/null | tr -d '\r\n')" != "" ]; then up=1; break; fi
  sleep 0.1
done
if [ "$up" -ne 1 ]; then
  echo "the unit did not answer on port $port:" >&2
  cat "$root/run.out" >&2
  exit 1
fi
sleep 1

alone=()
back=()
stat=()
for _ in $(seq "$rounds"); do
  sleep 0.6  # the exchange idle: no batch in work
  alone+=("$(ask 'REMOTE+E?')")
  sleep 0.6
  ask 'REMOTE+E?' >/dev/null
  back+=("$(ask 'REMOTE+E?')")
  sleep 0.6
  ask 'STAT+0+0' >/dev/null
  stat+=("$(ask 'REMOTE+E?')")
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
a=$(median "${alone[@]}")
b=$(median "${back[@]}")
s=$(median "${stat[@]}")
awk -v a="$a" -v b="$b" -v s="$s" -v n="$rounds" 'BEGIN {
  printf "web REMOTE+E? round trip, median of %d: alone %.1f ms, back to back %.1f ms (x%.2f), after STAT %.1f ms (x%.2f)\n", n, a, b, b / a, s, s / a
  if (b > 1.2 * a || s > 1.2 * a) { print "more than 1.2 times the query alone"; exit 1 }
}' || slow=1

# Concurrent clients: each asks the test-mode query again and again; a line per query: its round trip
# in ms and what it got ("own" the query's answer, "none", "refused" or "other").
curl -s "$url?REMOTE+REN" >/dev/null
client() {
  local end=$(($(date +%s) + seconds))
  while [ "$(date +%s)" -lt "$end" ]; do
    curl -s -w '\n%{time_total}\n' "$url?REMOTE+TST?" | tr -d '\r' | awk '
      { line[NR] = $0 } END {
        t = line[NR] * 1000; body = ""; for (i = 1; i < NR; ++i) body = body line[i]
        kind = body == "eft" ? "own" : body == "" ? "none" : body ~ /^Refused/ ? "refused" : "other"
        printf "%.1f %s\n", t, kind }'
  done
}
for n in 1 10 50; do
  out=$root/clients-$n
  : >"$out"
  pids=()
  for _ in $(seq "$n"); do
    client >>"$out" &
    pids+=("$!")
  done
  wait "${pids[@]}"
  sort -n "$out" | awk -v n="$n" -v s="$seconds" '
    $2 == "own" { t[++k] = $1 } $2 == "none" { none++ } $2 == "refused" { refused++ } $2 == "other" { other++ }
    END {
      med = k ? (k % 2 ? t[(k + 1) / 2] : (t[k / 2] + t[k / 2 + 1]) / 2) : 0
      p95 = k ? t[int(0.95 * (k - 1)) + 1] : 0
      printf "%2d clients: %.1f answered queries/s, round trip median %.1f ms, 95th percentile %.1f ms; %d none, %d refused, %d other answers\n", n, k / s, med, p95, none, refused, other
      if (other > 0) exit 1
    }' || mixed=1
done
[ -z "${mixed:-}" ] || { echo "a client got another query's answer"; exit 1; }
[ -z "${slow:-}" ] || exit 1
