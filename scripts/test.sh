#!/usr/bin/env bash
# Builds everything and runs every test. Each window test gets an X server
# (Xvfb) of its own, so this works on a machine without a display and the
# window tests run side by side. With CI set, the tests also run once more in
# an AddressSanitizer + UndefinedBehaviorSanitizer build, and the thread
# hand-over tests in a ThreadSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"

source "$root/scripts/configure.sh"

jobs=$(nproc)
# ctest starts the tests that took longest last time first, so that no long
# one is left running alone at the end. A build folder without a record of
# its own (a fresh clone's) starts from tests/ctest_costs.txt, the sanitizer
# build's times of the slower tests; tests it does not name start after them.
# To refresh it, copy build/asan/Testing/Temporary/CTestCostData.txt after a
# full run and keep the tests above a second.
seed_costs() {  # <build dir>
  local record="$1/Testing/Temporary/CTestCostData.txt"
  if [ ! -e "$record" ]; then
    mkdir -p "$(dirname "$record")"
    cp "$root/tests/ctest_costs.txt" "$record"
  fi
}
run_suite() {  # <build dir> [cmake options...]
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" --parallel "$jobs"
  seed_costs "$dir"
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 600)
}

# The leak checker's own record of dynamic thread storage misreads the blocks
# this C library hands out (it takes a heap block's neighbour for its size
# and then walks a wild range), which crashes it at exit in programs that
# load the OpenGL driver. Without it those blocks are still found, through
# the thread's pointer to them, like any other heap block.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1"
# The release tree as scripts/run.sh configures it too (scripts/configure.sh).
run_suite "$root/build/release" "${release_options[@]}"
# The sanitizer builds carry line tables only (-g1): their reports still name
# file and line, and the builds compile and link faster than with full debug
# information. The libraries and the program are optimised at -O1, under
# which the long renders and parses of the tests run two to three times as
# fast as unoptimised; the test files stay at -O0 (cmake/Testing.cmake).
if [ -n "${CI:-}" ] || [ -n "${TAVI_SANITIZE:-}" ]; then
  run_suite "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DTAVI_SANITIZE=ON -DTAVI_BENCH=OFF \
      "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1"
fi
# The thread hand-over between the editor and the audio thread, under
# ThreadSanitizer, at -O1: it builds in about two thirds of the time -O2
# takes, and optimising less hides no memory access from the checker.
if [ -n "${CI:-}" ] || [ -n "${TAVI_TSAN:-}" ]; then
  tsan="$root/build/tsan"
  cmake -S "$root" -B "$tsan" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVI_TSAN=ON \
      -DTAVI_BENCH=OFF -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
  cmake --build "$tsan" --parallel "$jobs" --target engine_thread_tests editor_threads_test app_tests
  (cd "$tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure --timeout 600 \
      -R '^(EngineHost|EngineHostStress|EngineCommandRing|EngineCommandStream|EngineSnapshot|EngineReleaseHandshake|SampleTableRace|EditorThreads|SoundKeeper|PreviewHandOver)\.')
fi
