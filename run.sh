#!/usr/bin/env bash
# Runs the unit on this machine: installs what is missing, builds, lays a unit root, starts the instrument
# simulator, the controller and (through the controller) the web server, prints the web address and shows
# the front panel in the terminal. Ctrl-C or SIGTERM stops every process it started.
#
# Usage: ./run.sh [--root DIR] [--http-port N] [--scenario NAME|FILE] [--headless]
#                 [--build-dir DIR | --no-build]
#   --root DIR         unit root (default build/unit); a second start on the same root keeps its settings
#   --http-port N      web server port on 127.0.0.1 (default 8080)
#   --scenario X       simulator scenario, a name or a file (default full)
#   --headless         no panel in the terminal; waits until stopped
#   --build-dir DIR    use the programs already built in DIR (also NEB_BUILD_DIR), build nothing
#   --no-build         use the programs in build/run as they are
set -euo pipefail
caller=$(pwd)
cd "$(dirname "$0")"
# Folders and files given on the command line are relative to where run.sh was started.
from_caller() { case "$1" in /*) printf '%s' "$1" ;; *) printf '%s/%s' "$caller" "$1" ;; esac; }

root=build/unit
port=8080
scenario=full
headless=0
build_dir=${NEB_BUILD_DIR:+$(from_caller "$NEB_BUILD_DIR")}
no_build=0
[ -n "$build_dir" ] && no_build=1

usage() { sed -n '6,13s/^# \{0,1\}//p' "$0" >&2; exit "${1:-1}"; }
while [ $# -gt 0 ]; do
  case "$1" in
    --root) [ $# -ge 2 ] || usage; root=$(from_caller "$2"); shift 2 ;;
    --http-port) [ $# -ge 2 ] || usage; port=$2; shift 2 ;;
    --scenario) [ $# -ge 2 ] || usage; scenario=$2; shift 2 ;;
    --headless) headless=1; shift ;;
    --build-dir) [ $# -ge 2 ] || usage; build_dir=$(from_caller "$2"); no_build=1; shift 2 ;;
    --no-build) no_build=1; shift ;;
    -h | --help) usage 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage ;;
  esac
done
case "$port" in
  '' | *[!0-9]*) echo "run.sh: --http-port needs a number" >&2; exit 1 ;;
esac
if [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
  echo "run.sh: --http-port must be 1 to 65535" >&2
  exit 1
fi
# A scenario file is passed to the simulator by its full path (it runs elsewhere).
if [ -f "$(from_caller "$scenario")" ]; then scenario=$(from_caller "$scenario"); fi

. scripts/deps.sh
neb_install_deps

[ -n "$build_dir" ] || build_dir=build/run
if [ "$no_build" -eq 0 ]; then
  echo "Building into $build_dir ..."
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEB_SANITIZE=OFF >/dev/null
  targets=(nebm7200 unitsim)
  all_targets=$(ninja -C "$build_dir" -t targets all 2>/dev/null || true)
  case "$all_targets" in *$'\n'vestra:* | vestra:*) targets+=(vestra) ;; esac
  cmake --build "$build_dir" --target "${targets[@]}" -j "$(nproc)"
fi
[ -d "$build_dir" ] || { echo "run.sh: no build folder $build_dir" >&2; exit 1; }
build_dir=$(cd "$build_dir" && pwd -P)
for p in nebm7200 unitsim; do
  if [ ! -x "$build_dir/$p" ]; then
    echo "run.sh: $build_dir/$p is not built" >&2
    exit 1
  fi
done

mkdir -p "$root"
root=$(cd "$root" && pwd -P)
run=$root/var/run
mkdir -p "$run"

# Whether a process (pid) or a process group (-pgid) still runs; zombies count as ended, since a killed
# orphan may wait long for a reaper.
alive() {
  local id=${1:-} f line
  [ -n "$id" ] || return 1
  if [ "${id#-}" = "$id" ]; then
    read -r line 2>/dev/null <"/proc/$id/stat" || return 1
    set -- ${line##*) }
    # (An explicit status: a bare "return" in a trap handler gives the status from before the trap.)
    if [ "$1" = Z ] || [ "$1" = X ]; then return 1; fi
    return 0
  fi
  for f in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$f" || continue
    set -- ${line##*) }
    [ "$1" != Z ] && [ "$1" != X ] && [ "$3" = "${id#-}" ] && return 0
  done
  return 1
}
cmdline() { tr '\0' ' ' 2>/dev/null <"/proc/$1/cmdline" || true; }
# One launcher per root: another one still running owns the ports and the links.
previous=$(cat "$run/run.pid" 2>/dev/null || true)
if alive "$previous" && case "$(cmdline "$previous")" in *run.sh*) true ;; *) false ;; esac; then
  echo "run.sh: the unit in $root is already running (process $previous)" >&2
  exit 1
fi
echo $$ >"$run/run.pid"

# What a previous run left behind when it was killed: its processes and the simulator's links and FIFO.
# Whether a live member of process group g has a command line holding what (so a reused id is left alone).
group_has() {
  local g=$1 what=$2 f line pid
  for f in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$f" || continue
    pid=${f#/proc/}
    pid=${pid%/stat}
    set -- ${line##*) }
    if [ "$1" != Z ] && [ "$3" = "$g" ]; then
      case "$(cmdline "$pid")" in *"$what"*) return 0 ;; esac
    fi
  done
  return 1
}
stop_group() {  # process group id, text a member's command line must hold
  local g=$1 what=$2 i
  alive "-$g" || return 0
  group_has "$g" "$what" || return 0
  kill -TERM -- "-$g" 2>/dev/null || true
  for i in $(seq 50); do alive "-$g" || return 0; sleep 0.1; done
  kill -KILL -- "-$g" 2>/dev/null || true
}
stop_pid() {  # pid, text its command line must hold
  local p=$1 what=$2 i
  alive "$p" || return 0
  case "$(cmdline "$p")" in *"$what"*) ;; *) return 0 ;; esac
  kill -TERM "$p" 2>/dev/null || true
  for i in $(seq 50); do alive "$p" || return 0; sleep 0.1; done
  kill -KILL "$p" 2>/dev/null || true
}
read_id() { local v; v=$(cat "$1" 2>/dev/null || true); case "$v" in '' | *[!0-9]*) echo "" ;; *) echo "$v" ;; esac; }
stop_all() {
  local id
  id=$(read_id "$run/unitsim.pid"); [ -n "$id" ] && stop_pid "$id" "--root $root"
  id=$(read_id "$run/nebm7200.pgid"); [ -n "$id" ] && stop_group "$id" "nebm7200"
  id=$(read_id "$run/httpd.pid"); [ -n "$id" ] && stop_pid "$id" "-h $root/yaffs/home/ext/www"
  rm -f "$run/unitsim.pid" "$run/nebm7200.pgid" "$run/httpd.pid"
}
# Stops everything this run started, once, and ends with status (0 after a signal).
stopping=0
finish() {
  local status=$1
  [ "$stopping" -eq 1 ] && return 0
  stopping=1
  trap '' INT TERM
  echo
  echo "Stopping the unit ..."
  stop_all
  rm -f "$run/run.pid"
  exit "$status"
}
trap 'finish 0' INT TERM
trap 'finish $?' EXIT
stop_all
rm -f "$root/dev/ttyS1" "$root/dev/ttyS2" "$root/dev/pc" "$root/sim/control"
# The web server could not bind a port that another program holds.
if (exec 4<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "run.sh: port $port on 127.0.0.1 is in use; choose another with --http-port N" >&2
  exit 1
fi

unit/lay-root.sh "$root" "$build_dir"

# The simulator first: it makes the ports the controller opens at start-up. Without --headless it shows
# the panel and reads the keyboard, so it gets the terminal as its input.
sim_args=(--root "$root" --scenario "$scenario")
[ "$headless" -eq 1 ] && sim_args+=(--headless)
exec 3<&0
NEB_HTTP_PORT=$port "$build_dir/unitsim" "${sim_args[@]}" <&3 2>>"$run/unitsim.log" &
sim_pid=$!
echo "$sim_pid" >"$run/unitsim.pid"
for _ in $(seq 100); do
  [ -e "$root/dev/ttyS2" ] && [ -e "$root/dev/ttyS1" ] && break
  alive "$sim_pid" || { echo "run.sh: the simulator ended at start (see $run/unitsim.log)" >&2; exit 1; }
  sleep 0.1
done
[ -e "$root/dev/ttyS2" ] || echo "run.sh: the simulator made no ports; the controller starts without them" >&2

# The controller in a session and process group of its own (its daemon child stays in that group).
(
  cd "$root/yaffs/home"
  export NEB_UNIT_ROOT="$root" NEB_HTTP_PORT="$port"
  exec setsid ./nebm7200 </dev/null >>"$run/nebm7200.log" 2>&1
) &
echo $! >"$run/nebm7200.pgid"

echo "Unit root:   $root"
echo "Web address: http://127.0.0.1:$port/"
if [ "$headless" -eq 1 ]; then
  echo "Running headless; stop with Ctrl-C or SIGTERM (process $$)."
fi

# Runs until the simulator ends (the operator quit the panel) or a signal arrives.
wait "$sim_pid" || true
finish 0
