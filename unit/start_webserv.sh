#!/bin/sh
# Starts the unit's web server on a host machine (installed as <root>/yaffs/home/start_webserv.sh).
#
# The controller runs this script once at start-up and waits for it, so the server is left running in
# the background and the script returns at once. The server is busybox httpd (through the unit's busybox)
# on 127.0.0.1:$NEB_HTTP_PORT (default 8080), serving the unit's "ext/www/" and running "*.cgi" files
# through the unit's CGI runner (httpd.conf in the unit root). Its process id is kept in
# <root>/var/run/httpd.pid, so a second start for this root while the server runs starts nothing.

root=${NEB_UNIT_ROOT-}
if [ -z "$root" ]; then
  case "$0" in
    */*) here=${0%/*} ;;
    *) here=. ;;
  esac
  root=$(cd "$here/../.." 2>/dev/null && pwd -P) || root=
fi
if [ -z "$root" ] || [ ! -x "$root/bin/busybox" ]; then
  echo "start_webserv.sh: no unit root (NEB_UNIT_ROOT)" >&2
  exit 1
fi

port=${NEB_HTTP_PORT:-8080}
case "$port" in
  '' | *[!0-9]*)
    echo "start_webserv.sh: NEB_HTTP_PORT must be a port number" >&2
    exit 1
    ;;
esac
www=$root/yaffs/home/ext/www
pidfile=$root/var/run/httpd.pid

# A server already started for this root: nothing to do when it serves this port; one left from a start
# on another port is stopped, so a root never has two servers.
if [ -r "$pidfile" ]; then
  pid=$(cat "$pidfile" 2>/dev/null)
  case "$pid" in
    '' | *[!0-9]*) ;;
    *)
      cmd=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")
      case "$cmd" in
        *" httpd "*"-h $www "*)
          case "$cmd" in
            *"-p 127.0.0.1:$port "*) exit 0 ;;
          esac
          kill "$pid" 2>/dev/null
          ;;
      esac
      ;;
  esac
fi

mkdir -p "$root/var/run" 2>/dev/null
# -f keeps httpd in this process so its id is the one in the pid file; "&" leaves it running.
"$root/bin/busybox" httpd -f -p "127.0.0.1:$port" -h "$www" -c "$root/httpd.conf" \
  </dev/null >>"$root/var/run/httpd.log" 2>&1 &
echo $! >"$pidfile" 2>/dev/null
exit 0
