#!/usr/bin/env bash
# Runs every libFuzzer target (configuration reader, sequence notation, answer
# lines, language file) for a longer time than ./test.sh does:
#   ./fuzz.sh [seconds per target, default 300] [target ...]
# The corpus each target grows is kept in build/fuzz/corpus/<target>, so
# later runs go on from it; an input that makes a target fail is saved in
# build/fuzz/findings/<target>/. Prints the executions and findings per target
# and exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")"
seconds=${1:-300}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: ./fuzz.sh [seconds per target] [target ...]" >&2
  exit 2
fi
shift $(( $# > 0 ? 1 : 0 ))
source scripts/deps.sh
tarvo_install_deps clang libclang-rt-dev
source tests/fuzz/fuzzers.sh

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${TARVO_FUZZERS[@]}")
for t in "${targets[@]}"; do
  if [[ " ${TARVO_FUZZERS[*]} " != *" $t "* ]]; then
    echo "unknown target $t (known: ${TARVO_FUZZERS[*]})" >&2
    exit 2
  fi
done

tarvo_fuzz_build
failed=0
for t in "${targets[@]}"; do
  tarvo_fuzz_run "$t" "$seconds" "build/fuzz/corpus/$t" || failed=1
done
exit $failed
