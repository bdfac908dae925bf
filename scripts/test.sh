#!/usr/bin/env bash
# Installs what is needed, builds every tree and runs every test. Each stage runs even when an
# earlier one failed; the failures are listed at the end and the exit status is non-zero when
# there was any.
#   1 setup                  the Debian packages (scripts/setup.sh)
#   2 layers                 the include and link check, when the repository has one
#   3 asan                   clang, AddressSanitizer + UndefinedBehaviorSanitizer: every test
#                            and the fuzz targets (OMD_FUZZ_SECONDS each); the end-to-end tests
#                            (label e2e) only with OMD_ASAN_E2E=1
#   4 tsan                   clang, ThreadSanitizer: the threaded tests
#   5 main                   gcc: the program, every test, the benchmarks
# OMD_JOBS sets the parallel jobs of the builds (default: the number of cores); ctest runs
# three times as many tests at once (OMD_TEST_JOBS): many of them wait on real time (simulators,
# playback, timers), and every test holds at four times the cores on a machine that other work
# keeps busy.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export CTEST_OUTPUT_ON_FAILURE=1
jobs=${OMD_JOBS:-$(nproc)}
test_jobs=${OMD_TEST_JOBS:-$((jobs * 3))}
logdir=$(mktemp -d)
trap 'rm -rf "$logdir"' EXIT
failed=()
summaries=()

# stage NAME COMMAND...: runs one stage and notes whether it failed.
stage() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name"
  if "$@"; then
    echo "== $name: passed ($((SECONDS - start)) s)"
  else
    echo "== $name: FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
}

# run_ctest TREE DIR ARGS...: ctest in a build tree; its summary lines are repeated at the end.
run_ctest() {
  local tree=$1 dir=$2
  shift 2
  local log="$logdir/$tree.ctest.log"
  (cd "$dir" && ctest -j "$test_jobs" "$@") 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  while IFS= read -r line; do
    summaries+=("$tree: $line")
  done < <(grep -E "tests passed|tests failed|^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Child aborted|Exception)|No tests were found" "$log")
  return "$rc"
}

layer_check() {
  local found=0
  for check in "$root"/scripts/check[-_]layers*; do
    [ -x "$check" ] || continue
    found=1
    "$check" || return 1
  done
  [ "$found" = 1 ] || echo "(no layer check in this repository)"
}

stage "setup" "$root/scripts/setup.sh"
stage "layers" layer_check
stage "asan build" "$root/scripts/build.sh" asan -k 0 omd_asan_tests omd_fuzzers
stage "asan tests" run_ctest asan "$root/build-asan" --no-tests=ignore
stage "tsan build" "$root/scripts/build.sh" tsan -k 0 omd_tsan_tests
stage "tsan tests" run_ctest tsan "$root/build-tsan" -L tsan --no-tests=ignore
stage "main build" "$root/scripts/build.sh" main -k 0 all omd_all_tests
stage "main tests" run_ctest main "$root/build"

echo
echo "== summary"
for line in "${summaries[@]}"; do echo "$line"; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "all stages passed"
