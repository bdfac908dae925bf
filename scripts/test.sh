#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
# The layer check first, then the sanitizer builds (fuzzing, thread checks); the main suite last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
export CTEST_OUTPUT_ON_FAILURE=1
jobs=${OMD_JOBS:-$(nproc)}

echo "== layers (includes and links point down only)"
"$root/scripts/check-layers.py" "$root"

echo "== fuzz targets (clang, libFuzzer, ASan, UBSan)"
"$root/scripts/build.sh" fuzz omd_fuzzers
(cd "$root/build-fuzz" && ctest -L fuzz -j "$jobs" --no-tests=ignore)

echo "== thread-checked tests (clang, ThreadSanitizer)"
"$root/scripts/build.sh" tsan omd_tsan_tests
(cd "$root/build-tsan" && ctest -L tsan -j "$jobs" --no-tests=ignore)

echo "== main build and tests"
"$root/scripts/build.sh" main all omd_all_tests
cd "$root/build"
ctest -j "$jobs"
