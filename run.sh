#!/usr/bin/env bash
# Builds the program and starts it. Arguments are passed to the program
# (for example: ./run.sh EN ADVANCED LOGFILE, or ./run.sh --port /dev/ttyUSB0).
# With no USB serial adapter plugged in and no --port given, the device
# simulator quillon-sim is started and the program is pointed at it; the
# simulator is stopped again when the program ends.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tarvo_install_deps

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVO_BUILD_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"

bin=build/release/bin
if [ ! -x "$bin/tarvo-programmer" ]; then
  echo "Built:"; ls -1 "$bin" 2>/dev/null | sed 's/^/  /'
  echo "The program window is not part of this build."
  exit 1
fi

want_port=1
for arg in "$@"; do
  case "$arg" in
    --help|-h|--version) exec "$bin/tarvo-programmer" "$@" ;;
    --port|--port=*) want_port=0 ;;
  esac
done

# The program is a window: it needs a desktop (X11 or Wayland).
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'MSG'
No display found: the Tarvo Programmer is a desktop program and needs a window.
  - On the machine's desktop, open a terminal there and run ./run.sh again.
  - Over SSH, connect with "ssh -X" (X forwarding) and run ./run.sh again.
  - Without any screen (a quick check only): xvfb-run ./run.sh
The program itself was built: build/release/bin/tarvo-programmer (see --help).
MSG
  exit 1
fi

# An adapter the program knows (cp210x: 19200 baud, cdc_acm: 9600 baud)?
adapter_present() {
  local link
  for link in /sys/class/tty/*/device/driver; do
    [ -e "$link" ] || continue
    case "$(basename "$(readlink -f "$link")")" in
      cp210x|cdc_acm) return 0 ;;
    esac
  done
  return 1
}

sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  [ -n "${port_file:-}" ] && rm -f "$port_file"
}

if [ "$want_port" = 1 ] && ! adapter_present; then
  if [ ! -x "$bin/quillon-sim" ]; then
    echo "No USB serial adapter found and the simulator was not built; starting without a device." >&2
    exec "$bin/tarvo-programmer" "$@"
  fi
  port_file=$(mktemp -u /tmp/quillon-sim-port.XXXXXX)
  "$bin/quillon-sim" --port-file "$port_file" >/dev/null &
  sim_pid=$!
  trap stop_sim EXIT
  trap 'exit 130' INT TERM
  for _ in $(seq 50); do
    [ -s "$port_file" ] && break
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$port_file" ]; then
    echo "The device simulator did not start; starting without a device." >&2
    stop_sim
    sim_pid=""
    exec "$bin/tarvo-programmer" "$@"
  fi
  port=$(head -n1 "$port_file")
  echo "No USB serial adapter found: using the device simulator on $port"
  "$bin/tarvo-programmer" --port "$port" "$@"
  exit $?
fi

exec "$bin/tarvo-programmer" "$@"
