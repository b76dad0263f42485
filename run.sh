#!/usr/bin/env bash
# Builds the program and starts it. Arguments are passed to the program
# (for example: ./run.sh EN ADVANCED LOGFILE, or ./run.sh --port /dev/ttyUSB0).
# With no USB serial adapter plugged in and no --port given, the device
# simulator is started and the program is pointed at it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tarvo_install_deps

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

bin=build/release/bin
if [ ! -x "$bin/tarvo-programmer" ]; then
  echo "Built:"; ls -1 "$bin" 2>/dev/null | sed 's/^/  /'
  echo "The program window is not part of this build yet."
  exit 0
fi
exec "$bin/tarvo-programmer" "$@"
