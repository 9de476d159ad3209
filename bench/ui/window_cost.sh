#!/usr/bin/env bash
# window_cost.sh [--seconds S] [--repeats N] [--core C] <program> [<program>...]
#
# What the program's window costs on a machine without a graphics card, for
# each program given (the build of this checkout and an older one, say),
# measured side by side in one run: the program runs under Xvfb with Mesa's
# software renderer, the program and the display held to one core, its sound
# going to a sound server with a null sink. For three windows (960x768 at
# 100 %, 1366x768 at 150 %, 720x540 at 100 %) it reports the program's share
# of a core (from /proc), the display server's, and the frames the program
# shows a second (swaps counted as the program makes them), while the demo
# plays as the program opens and while it is stopped (Space pressed through
# XTest). Medians of the repeats; the programs take turns within each repeat.
set -euo pipefail

seconds=6
repeats=3
core=$(( $(nproc) - 1 ))
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --repeats) repeats=$2; shift 2 ;;
    --core) core=$2; shift 2 ;;
    -*) echo "window_cost.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { sed -n '2,12p' "$0" >&2; exit 2; }
for p in "$@"; do [ -x "$p" ] || { echo "window_cost.sh: $p is not a program" >&2; exit 2; }; done
programs=()
for p in "$@"; do programs+=("$(realpath "$p")"); done
set -- "${programs[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/tavi-window-cost-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Counts the program's swaps into a file, read at the start and end of each
# measurement.
cat >"$work/count_swaps.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
static unsigned long swaps;
static FILE* out;
void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (real == NULL) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  ++swaps;
  if (out == NULL && getenv("TAVI_SWAP_COUNT") != NULL) out = fopen(getenv("TAVI_SWAP_COUNT"), "w");
  if (out != NULL) {
    rewind(out);
    fprintf(out, "%lu\n", swaps);
    fflush(out);
  }
}
C
cc -shared -fPIC -O2 -o "$work/count_swaps.so" "$work/count_swaps.c" -ldl

# Presses Space in whatever window has the pointer, through XTest.
cat >"$work/space.py" <<'PY'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6"); t = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x.XOpenDisplay(None))
if not d: sys.exit("no display")
x.XKeysymToKeycode.restype = ctypes.c_ubyte
code = x.XKeysymToKeycode(d, ctypes.c_ulong(0x20))
t.XTestFakeMotionEvent(d, 0, int(sys.argv[1]), int(sys.argv[2]), 0)
x.XFlush(d)
import time; time.sleep(0.3)
t.XTestFakeKeyEvent(d, code, 1, 0); x.XFlush(d); time.sleep(0.05)
t.XTestFakeKeyEvent(d, code, 0, 0); x.XFlush(d)
x.XCloseDisplay(d)
PY

# A sound server of our own with a null sink, so that the demo plays as it
# would with a sound card and no other server is disturbed.
mkdir -p "$work/pulse"
PULSE_RUNTIME_PATH="$work/pulse" HOME="$work" taskset -c "$core" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit --use-pid-file=no -L module-null-sink -L "module-native-protocol-unix socket=$work/pulse/native" \
  >"$work/pulse.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$work/pulse/native" ] && break; sleep 0.1; done
[ -S "$work/pulse/native" ] || { echo "window_cost.sh: the sound server did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# measure <pid> <display server pid> <count file> -> "<cpu %> <display cpu %> <frames/s>"
measure() {
  local pid=$1 server=$2 count=$3 t0 t1 c0 c1 x0 x1 f0 f1
  c0=$(ticks "$pid"); x0=$(ticks "$server"); f0=$(cat "$count" 2>/dev/null || echo 0); t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(ticks "$pid"); x1=$(ticks "$server"); f1=$(cat "$count" 2>/dev/null || echo 0); t1=$(date +%s.%N)
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v f="$((f1 - f0))" -v t0="$t0" -v t1="$t1" -v hz="$hz" \
    'BEGIN { dt = t1 - t0; printf "%.1f %.1f %.1f\n", 100 * c / hz / dt, 100 * x / hz / dt, f / dt }'
}

# run <program> <width> <height> <scale> -> the playing measure, then the stopped one
run() {
  local program=$1 w=$2 h=$3 scale=$4 fifo display xvfb app playing stopped
  fifo="$work/display.$RANDOM"
  mkfifo "$fifo"
  taskset -c "$core" Xvfb -displayfd 3 -screen 0 "${w}x${h}x24" -nolisten tcp 3>"$fifo" 2>/dev/null </dev/null &
  xvfb=$!
  read -r -t 30 display <"$fifo"
  rm -f "$fifo"
  (cd "$work" && exec env DISPLAY=":$display" TAVI_UI_SCALE="$scale" PULSE_SERVER="unix:$work/pulse/native" \
     TAVI_SWAP_COUNT="$work/swaps" LD_PRELOAD="$work/count_swaps.so" HOME="$work" \
     taskset -c "$core" "$program" >"$work/app.log" 2>&1) &
  app=$!
  sleep 4  # open, settle, and the first second's full rate after the window appears
  local pid
  pid=$(pgrep -P "$app" || echo "$app")
  playing=$(measure "$pid" "$xvfb" "$work/swaps")
  DISPLAY=":$display" python3 "$work/space.py" $((w / 2)) $((h / 2))
  sleep 2
  stopped=$(measure "$pid" "$xvfb" "$work/swaps")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  kill -TERM "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$work/swaps"
  echo "$playing $stopped"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-16s %-44s %-26s %s\n' "window" "program" "playing: cpu% X-cpu% fps" "stopped: cpu% X-cpu% fps"
for window in "960 768 1" "1366 768 1.5" "720 540 1"; do
  read -r w h scale <<<"$window"
  declare -A results=()
  for ((r = 0; r < repeats; ++r)); do
    for p in "$@"; do results[$p]+="$(run "$p" "$w" "$h" "$scale")"$'\n'; done
  done
  for p in "$@"; do
    col() { printf '%s' "${results[$p]}" | awk -v c="$1" 'NF { print $c }' | median; }
    printf '%-16s %-44s %9s %7s %6s   %9s %7s %6s\n' "${w}x${h} at ${scale}" "$p" \
      "$(col 1)" "$(col 2)" "$(col 3)" "$(col 4)" "$(col 5)" "$(col 6)"
  done
  unset results
done
