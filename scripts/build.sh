#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh [main|asan|tsan] [ninja targets...]
#   main  gcc, build/        the program, the tests, the benchmarks
#   asan  clang, build-asan/ the tests and the fuzz targets under AddressSanitizer and
#                            UndefinedBehaviorSanitizer ("fuzz" is the same tree)
#   tsan  clang, build-tsan/ the threaded tests under ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-main}
shift || true
jobs=${OMD_JOBS:-$(nproc)}
case "$mode" in
  main) dir="$root/build"; cc=gcc; cxx=g++ ;;
  asan|fuzz) mode=asan; dir="$root/build-asan"; cc=clang; cxx=clang++ ;;
  tsan) dir="$root/build-tsan"; cc=clang; cxx=clang++ ;;
  *) echo "unknown build mode $mode" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DOMD_BUILD_MODE="$mode" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DOMD_FUZZ_SECONDS="${OMD_FUZZ_SECONDS:-30}" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
elif [ -n "${OMD_FUZZ_SECONDS:-}" ]; then
  cmake "$dir" -DOMD_FUZZ_SECONDS="$OMD_FUZZ_SECONDS" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
fi
cmake --build "$dir" -j "$jobs" -- "$@"
