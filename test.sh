#!/usr/bin/env bash
# Installs what is missing, builds with sanitizers and runs every test.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
# PostgreSQL's server: the shared history's tests start a throw-away cluster.
tarvo_install_deps clang libclang-rt-dev postgresql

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

# 3. The parsers of outside input under libFuzzer (clang), each for a short
#    time: the configuration reader, the sequence notation, the answer lines
#    and the language file. Random and mutated inputs must never crash, hang
#    or leak (./fuzz.sh runs them longer).
source tests/fuzz/fuzzers.sh
tarvo_fuzz_build
for target in "${TARVO_FUZZERS[@]}"; do
  corpus=$(mktemp -d)
  if ! tarvo_fuzz_run "$target" 25 "$corpus"; then
    rm -rf "$corpus"
    exit 1
  fi
  rm -rf "$corpus"
done
