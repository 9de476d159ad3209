#!/usr/bin/env bash
# window_test.sh <test program> [arguments...]
#
# Runs one window test program on an X server of its own and in a working
# folder of its own, so that window tests can run side by side: no window of
# one test covers another's or takes its pointer, and the kit library each
# finds under its working folder ("kits") is its own. Xvfb picks a free
# display number itself (-displayfd), so servers started at the same moment
# never race for one. The server goes when the test ends, however it ends.
set -uo pipefail

# Listing a program's tests opens no window.
for arg in "$@"; do
  [ "$arg" = "--gtest_list_tests" ] && exec "$@"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavi-window-test-XXXXXX") || exit 1
xvfb=""
test_pid=""
cleanup() {
  [ -n "$test_pid" ] && kill -KILL "$test_pid" 2>/dev/null
  if [ -n "$xvfb" ]; then
    kill -TERM "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Xvfb writes its display number to the pipe once it accepts clients, or
# closes the pipe unwritten when it fails.
mkfifo "$work/.display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp \
  3>"$work/.display" 2>"$work/.xvfb.log" </dev/null &
xvfb=$!
display=""
read -r -t 60 display <"$work/.display"
if ! [[ "$display" =~ ^[0-9]+$ ]]; then
  echo "window_test: Xvfb did not start:" >&2
  cat "$work/.xvfb.log" >&2
  exit 1
fi

cd "$work" || exit 1
# In the background, so that a signal to this script ends the test at once.
DISPLAY=":$display" "$@" &
test_pid=$!
wait "$test_pid"
status=$?
test_pid=""
exit "$status"
