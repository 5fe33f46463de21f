#!/usr/bin/env bash
# Installs what is missing, builds (debug, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors), runs every test, builds the release build (warnings as errors; its tests are not run again) and
# the board build, and prints the board programs' sizes.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/deps.sh
neb_install_deps g++-arm-linux-gnueabihf chromium python3-pyftpdlib

jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNEB_SANITIZE=ON -DNEB_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The tests' unit roots go to a RAM disk where there is one: on a disk, the journal under a full suite
# held the simulated instrument's file writes up for hundreds of milliseconds, past the bus's answer
# time. A run that fails keeps its folder (the failed tests' roots are in it); one that passes removes it.
scratch=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/neb-test.XXXXXX); fi
TMPDIR=$scratch ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 300
[ "$scratch" = /tmp ] || rm -rf "$scratch"

# The optimiser sees what the debug build does not: the release build must build without a warning too.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNEB_WERROR=ON >/dev/null
cmake --build build/release -j "$jobs"

# The board build: cross-compiled and static, so the platform split stays real.
cmake -S . -B build/board -G Ninja -DNEB_PLATFORM=board -DNEB_WERROR=ON \
  -DCMAKE_CXX_COMPILER=arm-linux-gnueabihf-g++ -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=arm >/dev/null
cmake --build build/board -j "$jobs"
for p in nebm7200 vestra; do
  echo "board build: $p $(stat -c %s "build/board/$p") bytes"
done
