# Sourced by test.sh and fuzz.sh (from the top folder of the repository):
# builds the libFuzzer targets and runs one of them for a while.
#
#   tarvo_fuzz_build               clang build in build/fuzz, every target
#   tarvo_fuzz_run TARGET SECONDS CORPUS
#                                  runs bin/TARGET on CORPUS (new inputs are
#                                  written there) and its seeds; prints one
#                                  line "TARGET: N executions in S s, 0 findings";
#                                  a finding prints the report and the path of
#                                  the input that caused it, and returns 1

# Every target, its seed folder and the longest input it is given (answer
# lines and device commands are short; longer inputs only slow the run).
TARVO_FUZZERS=(fuzz_config_reader fuzz_notation fuzz_answers fuzz_language_file)

tarvo_fuzz_seeds() {
  case "$1" in
    fuzz_config_reader) echo tests/config/fixtures ;;
    *) echo "tests/fuzz/corpus/${1#fuzz_}" ;;
  esac
}

tarvo_fuzz_max_len() {
  case "$1" in
    fuzz_answers | fuzz_notation) echo 256 ;;
    *) echo 8192 ;;
  esac
}

tarvo_fuzz_env() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
}

tarvo_fuzz_build() {
  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
        -DTARVO_SANITIZE=address,undefined -DTARVO_FUZZ=ON >/dev/null
  cmake --build build/fuzz --target "${TARVO_FUZZERS[@]}" -j"$(nproc)"
}

tarvo_fuzz_run() {
  local target=$1 seconds=$2 corpus=$3
  local bin=build/fuzz/bin/$target findings=$PWD/build/fuzz/findings/$target
  local seeds log rc=0
  seeds=$(tarvo_fuzz_seeds "$target")
  log=$(mktemp)
  mkdir -p "$corpus" "$findings"
  tarvo_fuzz_env
  # The shipped language file is read whole once: it is longer than the
  # inputs the fuzzer makes.
  if [ "$target" = fuzz_language_file ] && ! "$bin" data/languages.xml >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target: the reader failed on data/languages.xml"
    rm -f "$log"
    return 1
  fi
  # An input counts as a hang after 30 s: every input runs in milliseconds, but
  # on a loaded machine the sanitizer's own memory release has stalled a run
  # for over 5 s.
  "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$(tarvo_fuzz_max_len "$target")" \
         -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$seeds" >"$log" 2>&1 || rc=$?
  local runs took
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#' || true)
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)
  [ -n "$took" ] || took=$seconds
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    local input
    input=$(sed -n 's/.*Test unit written to //p' "$log" | tail -n 1)
    echo "$target: ${runs:-?} executions, 1 finding: the input is saved as ${input:-(none, see above)}"
    echo "  (run it again: $bin ${input:-<input>})"
    rm -f "$log"
    return 1
  fi
  echo "$target: ${runs:-?} executions in ${took} s, 0 findings"
  rm -f "$log"
}
