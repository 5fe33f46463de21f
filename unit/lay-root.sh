#!/bin/sh
# Lays a host unit root, or refreshes the programs of an existing one.
# Usage: unit/lay-root.sh ROOT BUILD_DIR
#
# A new root gets the factory tree (the board's folders, the kernel module files, "hwether"); an existing
# root keeps everything it already holds (settings, logs, protocols) and only gets missing factory files.
# The programs are installed afresh every time: <root>/bin/busybox (the busybox stand-in),
# <root>/bin/cgi-run and <root>/httpd.conf (the web server's CGI runner and configuration),
# <root>/yaffs/home/start_webserv.sh, <root>/yaffs/home/nebm7200 and, when built,
# <root>/yaffs/home/ext/www/vestra.cgi. The simulator stays in the build folder.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: $0 ROOT BUILD_DIR" >&2
  exit 1
fi
unit=$(cd "$(dirname "$0")" && pwd -P)
build=$(cd "$2" 2>/dev/null && pwd -P) || { echo "lay-root.sh: no build folder $2" >&2; exit 1; }
if [ ! -x "$build/nebm7200" ]; then
  echo "lay-root.sh: $build/nebm7200 is not built" >&2
  exit 1
fi
mkdir -p "$1"
root=$(cd "$1" && pwd -P)

# The factory tree, without overwriting what the root already holds (the .keep files only keep empty
# folders in the repository).
(cd "$unit/factory" && tar --exclude=.keep -cf - .) | (cd "$root" && tar --skip-old-files -xf -)

# Installs a file by copying it beside its destination and renaming it over the old one, so a program
# that is running keeps its old image and the new one is complete or absent.
install_file() {
  mode=$1 src=$2 dst=$3
  cp "$src" "$dst.new"
  chmod "$mode" "$dst.new"
  mv -f "$dst.new" "$dst"
}

install_file 0755 "$unit/busybox" "$root/bin/busybox"
install_file 0755 "$unit/cgi-run" "$root/bin/cgi-run"
install_file 0777 "$unit/start_webserv.sh" "$root/yaffs/home/start_webserv.sh"
install_file 0755 "$build/nebm7200" "$root/yaffs/home/nebm7200"
if [ -x "$build/vestra" ]; then
  install_file 0755 "$build/vestra" "$root/yaffs/home/ext/www/vestra.cgi"
fi
escaped=$(printf '%s' "$root" | sed 's/[\\|&]/\\&/g')
sed "s|@ROOT@|$escaped|g" "$unit/httpd.conf" >"$root/httpd.conf.new"
mv -f "$root/httpd.conf.new" "$root/httpd.conf"
