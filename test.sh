#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
tarvo_install_deps clang libclang-rt-dev

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# 1. Everything, with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j"$jobs"
ctest --test-dir build/asan --output-on-failure --no-tests=error -j"$jobs"

# 2. The Qt-free libraries again with ThreadSanitizer (the transport's worker
# thread), with the Qt-free parts of the connection and the parameter groups.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DTARVO_SANITIZE=thread -DTARVO_CORE_ONLY=ON >/dev/null
cmake --build build/tsan -j"$jobs"
# setarch -R: ThreadSanitizer of this compiler needs the old address-space layout.
setarch "$(uname -m)" -R ctest --test-dir build/tsan --output-on-failure --no-tests=ignore -L 'transport|connection|params' -j"$jobs"

# 3. The configuration reader under libFuzzer (clang) for a short time:
#    random and mutated documents must never crash, hang or leak.
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
      -DTARVO_SANITIZE=address,undefined -DTARVO_FUZZ=ON >/dev/null
cmake --build build/fuzz --target fuzz_config_reader -j"$jobs"
corpus=$(mktemp -d)
cp tests/config/fixtures/*.xml "$corpus"/
if ! build/fuzz/bin/fuzz_config_reader -max_total_time=30 -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
      "$corpus" >"$corpus.log" 2>&1; then
  tail -n 60 "$corpus.log"
  rm -rf "$corpus" "$corpus.log"
  echo "fuzz_config_reader found a fault (the crashing input is saved as crash-* in $PWD)"
  exit 1
fi
tail -n 1 "$corpus.log"
rm -rf "$corpus" "$corpus.log"
