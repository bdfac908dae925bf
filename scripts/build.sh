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
# OMD_ASAN_E2E=1: the asan tree also builds and runs the end-to-end tests.
asan_e2e=OFF
[ "${OMD_ASAN_E2E:-0}" = 1 ] && asan_e2e=ON
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja -DOMD_BUILD_MODE="$mode" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DOMD_ASAN_E2E="$asan_e2e" \
    -DOMD_FUZZ_SECONDS="${OMD_FUZZ_SECONDS:-15}" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
elif [ -n "${OMD_FUZZ_SECONDS:-}" ] || [ "$(grep -s '^OMD_ASAN_E2E:' "$dir/CMakeCache.txt" | cut -d= -f2)" != "$asan_e2e" ]; then
  cmake "$dir" -DOMD_ASAN_E2E="$asan_e2e" ${OMD_FUZZ_SECONDS:+-DOMD_FUZZ_SECONDS="$OMD_FUZZ_SECONDS"} \
    > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
fi
# The test programs of the clang trees share a precompiled header: the compiler cache keeps what
# is compiled with it only when told that the header's definitions and time macros need not be
# checked apart.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
# A warning fails the build. The file it names is touched, so the next build compiles it again
# (the compiler cache replays the warning) and keeps failing until the warning is gone.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
set +e
cmake --build "$dir" -j "$jobs" -- "$@" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
warnings=$(grep -E '^[^ ]+:[0-9]+(:[0-9]+)?: warning: |^/usr/bin/ld: warning: ' "$log" | sort -u || true)
if [ -n "$warnings" ]; then
  echo "build.sh: the build printed warnings, which count as errors:" >&2
  echo "$warnings" >&2
  echo "$warnings" | grep -oE '^[^ :]+:[0-9]+' | cut -d: -f1 | sort -u | while read -r file; do
    (cd "$dir" && [ -f "$file" ] && touch "$file") || true
  done
  [ "$rc" -ne 0 ] || rc=1
fi
exit "$rc"
