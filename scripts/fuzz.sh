#!/usr/bin/env bash
# Fuzzes one target of fuzz/ for a while: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is round_trip, zip_reader, json_parser or legacy_reader. Builds the targets with clang's
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build/fuzz (installing clang from
# Debian where it is missing), then runs the target on a copy of its seed corpus under
# build/fuzz/runs/TARGET/ (with fuzz/TARGET.dict, the words its files are made of): new inputs go
# to corpus/ there, failing ones to findings/. The run goes on past a failure; every failing input
# is listed at the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
die() { echo "fuzz: $*" >&2; exit 1; }

[ $# -ge 2 ] || die "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]"
target=$1 seconds=$2
shift 2
[ -d "$root/fuzz/corpus/$target" ] || die "no such target: $target (see fuzz/corpus/)"
[[ $seconds =~ ^[0-9]+$ ]] || die "SECONDS must be a whole number"

# The set-up script installs clang and its libFuzzer beside the rest.
# TAVI_SKIP_SETUP=1 leaves the set-up out where all of it is there already.
[ -n "${TAVI_SKIP_SETUP:-}" ] || "$root/scripts/setup.sh" clang-14 libclang-rt-14-dev
command -v clang++-14 >/dev/null || die "clang++-14 is missing: run without TAVI_SKIP_SETUP"

build="$root/build/fuzz"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DTAVI_FUZZ=ON -DTAVI_TESTS=OFF -DTAVI_BENCH=OFF >/dev/null
# The build runs generators of its own, instrumented like everything else; their leaks do not matter.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" --parallel "${FUZZ_JOBS:-$(nproc)}" --target "fuzz_$target"

run="$build/runs/$target"
mkdir -p "$run/corpus" "$run/findings"
cp -rn "$root/fuzz/corpus/$target/." "$run/corpus/"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
options=()
[ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
cd "$run"
status=0
"$build/fuzz/fuzz_$target" "${options[@]}" corpus -max_total_time="$seconds" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 \
    -ignore_ooms=1 -timeout=30 -rss_limit_mb=4096 -artifact_prefix="$run/findings/" -print_final_stats=1 "$@" \
    || status=$?
echo "fuzz: new inputs in $run/corpus"
if compgen -G "$run/findings/*" >/dev/null; then
  echo "fuzz: failing inputs in $run/findings:"
  ls -1 "$run/findings"
  echo "fuzz: replay one with $build/fuzz/fuzz_$target FILE"
else
  echo "fuzz: no failing input"
fi
exit $status
