#!/usr/bin/env bash
# Runs the unit on this machine: installs what is missing, builds, lays a unit root, starts the simulator,
# the controller and (through it) the web server, prints the web addresses, says when the unit is ready and
# shows the panel. Ctrl-C or SIGTERM stops all it started; so does the controller's end, told with its log.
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
  # The controller's orderly stop saves its settings and logs: up to 20 s on a loaded machine.
  for i in $(seq 200); do alive "-$g" || return 0; sleep 0.1; done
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
  rm -f "$run/unitsim.pid" "$run/nebm7200.pgid" "$run/httpd.pid" "$run/nebm7200.started"
}
# Stops everything this run started, once, and ends with status (0 after a signal). stop_note is what is
# said first: nothing while the unit has not been started (a failed start has said why already).
stopping=0
stop_note=
finish() {
  local status=$1
  [ "$stopping" -eq 1 ] && return 0
  stopping=1
  trap '' INT TERM
  if [ -n "$stop_note" ]; then
    echo
    echo "$stop_note"
  fi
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

# What the controller leaves when it ends: the last line of its newer log (the live one in log/, or the
# copy its orderly stop archived in ext/savelog/), and of its own output when this start added to it.
home=$root/yaffs/home
last_line() { local l; l=$(tail -n "${2:-1}" "$1" 2>/dev/null | head -n 1) || true; printf '%s' "$l"; }
controller_log() {
  local newest
  newest=$(ls -1td "$home"/ext/savelog/*/ 2>/dev/null | head -n 1) || true
  newest=$(ls -1t "$home/log/action" "$home/log/error" ${newest:+"$newest"action "$newest"error} 2>/dev/null |
           head -n 1) || true
  # Only what this start wrote: an older log would tell of another run.
  [ -n "$newest" ] && [ "$newest" -nt "$run/nebm7200.started" ] && printf '%s' "$newest"
  return 0
}
# With "start", also the last line of its output (where a start that failed says why).
tell_end_lines() {
  local log line told=0
  log=$(controller_log)
  if [ -n "$log" ] && line=$(last_line "$log") && [ -n "$line" ]; then
    # The orderly stop's mark says only that it stopped; the line before it says why.
    case "$line" in
      *"] Stop") echo "  last lines of its log ($log):" >&2; echo "    $(last_line "$log" 2)" >&2 ;;
      *) echo "  last line of its log ($log):" >&2 ;;
    esac
    echo "    $line" >&2
    told=1
  fi
  if { [ "${1:-}" = start ] || [ "$told" -eq 0 ]; } &&
     [ "$(stat -c %s "$run/nebm7200.log" 2>/dev/null || echo 0)" -gt "$out_size" ]; then
    echo "  last line of its output ($run/nebm7200.log):" >&2
    echo "    $(last_line "$run/nebm7200.log")" >&2
  fi
}
# The exit status of an ended process while it is still a zombie (field 52 of its stat); "" when it has
# been reaped already (the daemon is not run.sh's child, so its status is seldom to be had).
exit_status_of() {
  local line code
  read -r line 2>/dev/null <"/proc/$1/stat" || return 0
  set -- ${line##*) }
  [ "$1" = Z ] && [ $# -ge 50 ] || return 0
  code=${50}
  if [ $((code & 127)) -ne 0 ]; then echo "signal $((code & 127))"; else echo "exit status $((code >> 8))"; fi
}

# The controller in a session and process group of its own (its daemon child stays in that group).
touch "$run/nebm7200.started"
out_size=$(stat -c %s "$run/nebm7200.log" 2>/dev/null || echo 0)
action_before=$({ wc -l <"$home/log/action"; } 2>/dev/null || echo 0)
(
  cd "$home"
  export NEB_UNIT_ROOT="$root" NEB_HTTP_PORT="$port"
  exec setsid ./nebm7200 </dev/null >>"$run/nebm7200.log" 2>&1
) &
pgid=$!
echo "$pgid" >"$run/nebm7200.pgid"
# The started process forks the daemon and returns at once; a failure there is a start that failed.
ctl_status=0
wait "$pgid" || ctl_status=$?
if [ "$ctl_status" -ne 0 ]; then
  echo "run.sh: the controller did not start (exit status $ctl_status)" >&2
  tell_end_lines start
  exit 1
fi
# The daemon: the member of the group whose parent is outside it (its own children have it as parent).
ctl_pid=
for f in /proc/[0-9]*/stat; do
  read -r line 2>/dev/null <"$f" || continue
  set -- ${line##*) }
  [ "$1" != Z ] && [ "$3" = "$pgid" ] || continue
  p=${f#/proc/}
  p=${p%/stat}
  read -r line 2>/dev/null <"/proc/$2/stat" && set -- ${line##*) } && [ "$3" = "$pgid" ] && continue
  case "$(cmdline "$p")" in *nebm7200*) ctl_pid=$p; break ;; esac
done
if [ -z "$ctl_pid" ]; then
  echo "run.sh: the controller ended at start" >&2
  tell_end_lines start
  exit 1
fi
stop_note="Stopping the unit ..."

echo "Unit root:   $root"
echo "Web address: http://127.0.0.1:$port/"
echo "  remote box:      http://127.0.0.1:$port/vestra.cgi?REMBOX="
echo "  diagnostic page: http://127.0.0.1:$port/vestra.cgi?INTERDIT="
echo "  statistics:      http://127.0.0.1:$port/vestra.cgi?GO+STATS"
echo "Remote line: $root/dev/pc (115200 8N1, CR)"
if [ "$headless" -eq 1 ]; then
  echo "Running headless; stop with Ctrl-C or SIGTERM (process $$)."
fi

# Ready: this start's "Initialize" is in the action log, the simulator has had the controller's first bus
# requests, and the web server the controller starts answers.
web_answers() {
  (
    exec 5<>"/dev/tcp/127.0.0.1/$port" || exit 1
    printf 'GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&5
    read -r -t 2 status <&5 || exit 1
    case "$status" in HTTP/1.?" "*) exit 0 ;; *) exit 1 ;; esac
  ) 2>/dev/null
}
unit_ready() {
  local lines
  lines=$({ wc -l <"$home/log/action"; } 2>/dev/null || echo 0)
  # (A log archived for its size during the start begins again from its first line.)
  [ "$lines" -ge "$action_before" ] || action_before=0
  awk -v from="$action_before" 'NR > from && /\] Initialize$/ { found = 1; exit } END { exit !found }' \
    "$home/log/action" 2>/dev/null || return 1
  grep -q -E '^ *[0-9]+ > ' "$root/sim/bus.log" 2>/dev/null || return 1
  web_answers
}

# Runs until the simulator ends (the operator quit the panel), the controller ends, or a signal arrives.
ready=0
while :; do
  if ! alive "$sim_pid"; then
    wait "$sim_pid" 2>/dev/null || true
    finish 0
  fi
  if ! alive "$ctl_pid"; then
    how=$(exit_status_of "$ctl_pid")
    [ -n "$how" ] || how="its exit status is not known: the daemon is no child of run.sh"
    if [ "$ready" -eq 1 ]; then
      echo >&2
      echo "run.sh: the controller ended ($how)" >&2
      tell_end_lines
      stop_note="Stopping the rest of the unit (simulator, web server) ..."
    else
      # A start that failed: what was started is stopped without a word.
      echo "run.sh: the controller ended during its start ($how)" >&2
      tell_end_lines start
      stop_note=
    fi
    finish 1
  fi
  if [ "$ready" -eq 0 ] && unit_ready; then
    ready=1
    echo "Unit ready: the controller (process $ctl_pid) has started; the web server answers at http://127.0.0.1:$port/"
  fi
  sleep 0.2
done
