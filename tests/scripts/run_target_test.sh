#!/usr/bin/env bash
# The run command builds the program's own target and nothing else, then starts the program. It
# runs as it is, copied with the scripts it uses into a checkout of its own whose two libraries are
# there already, against stand-ins found first on the PATH: a dpkg-query that finds every package
# installed, so the set-up does nothing, a cmake that logs what it is asked to configure and build
# and leaves a stand-in program where the build would put it, and a ninja and a make that log any
# call, since the run command must build through cmake alone. Given a build tree that Ninja builds,
# it also checks that the program's target builds nothing of the tests, benchmarks or fuzz targets.
# Usage: run_target_test.sh path/to/scripts [build tree]
set -uo pipefail

scripts=${1:?usage: run_target_test.sh path/to/scripts [build tree]}
tree=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bin="$work/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STANDIN'
#!/bin/sh
printf 'install ok installed'
STANDIN
# Logs one line per call: "build <dir> <targets...>" for a build (no target when none is named, and
# a "--" when native arguments follow), "configure" for anything else. A build leaves the program.
cat >"$bin/cmake" <<'STANDIN'
#!/usr/bin/env bash
if [ "${1:-}" != --build ]; then
  echo configure "$@" >>"$CMAKE_LOG"
  exit 0
fi
dir=$2
shift 2
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target | -t)
      shift
      while [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; do
        targets+=("$1")
        shift
      done
      ;;
    --) targets+=(-- "$@"); break ;;
    *) shift ;;
  esac
done
echo build "$dir" "${targets[@]}" >>"$CMAKE_LOG"
mkdir -p "$dir/app"
printf '#!/bin/sh\necho "$@" >"%s"\n' "$PROGRAM_LOG" >"$dir/app/tavimorra"
chmod +x "$dir/app/tavimorra"
STANDIN
for tool in ninja make; do
  printf '#!/bin/sh\necho %s "$@" >>"$CMAKE_LOG"\n' "$tool" >"$bin/$tool"
done
chmod +x "$bin"/*

dir="$work/checkout"
mkdir -p "$dir/scripts" "$dir/.deps/imgui" "$dir/.deps/miniaudio"
cp "$scripts/run.sh" "$scripts/configure.sh" "$scripts/setup.sh" "$dir/scripts/"
echo '#define IMGUI_VERSION       "1.92.2b"' >"$dir/.deps/imgui/imgui.h"
printf '#define MA_VERSION_MAJOR 0\n#define MA_VERSION_MINOR 11\n' >"$dir/.deps/miniaudio/miniaudio.h"
PATH="$bin:$PATH" CMAKE_LOG="$work/cmake.log" PROGRAM_LOG="$work/program.log" \
  bash "$dir/scripts/run.sh" --friday-anytime "two words" >"$work/out" 2>"$work/err" </dev/null
status=$?

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

check "the run command succeeds" [ "$status" = 0 ]
check "it builds once, the program's target alone, in the release tree" \
  [ "$(grep -v '^configure' "$work/cmake.log")" = "build $dir/build/release tavimorra" ]
check "it configures the release tree, once" [ "$(grep -c "^configure .*-B $dir/build/release" "$work/cmake.log")" = 1 ]
check "it starts the program it built with the arguments it was given" \
  [ "$(cat "$work/program.log" 2>/dev/null)" = "--friday-anytime two words" ]
# What building the program's target runs in a real tree: no object or program of the folders
# that hold the tests, benchmarks and fuzz targets.
if [ -n "$tree" ] && [ -f "$tree/build.ninja" ]; then
  commands=$(ninja -C "$tree" -t commands tavimorra)
  check "the program's target has commands" [ -n "$commands" ]
  check "the program's target builds nothing of the tests, benchmarks or fuzz targets" \
    [ "$(grep -cE ' -o (tests|bench|fuzz)/' <<<"$commands")" = 0 ]
fi
if [ "$failures" != 0 ]; then
  echo "--- status $status; stdout, stderr, build calls:" >&2
  cat "$work/out" "$work/err" "$work/cmake.log" >&2 2>/dev/null
fi

echo "run command: $passes passed, $failures failed"
[ "$failures" = 0 ]
