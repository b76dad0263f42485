#!/usr/bin/env bash
# Builds the benchmarks (Release, no sanitizers) and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
# xvfb: bench_startup measures the start-up on a private X server.
tarvo_install_deps xvfb
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=OFF -DTARVO_BUILD_BENCH=ON >/dev/null
cmake --build build/bench -j"$(nproc)"
status=0
for b in build/bench/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@" || status=1
done
exit $status
