#!/usr/bin/env bash
# The set-up's wait for apt's locks, run against stand-ins found first on the PATH: a dpkg-query
# that finds no package installed, so the set-up installs, and an apt-get that refuses the lock a
# number of times before it does what it is asked. The set-up runs as it is, copied into a
# checkout of its own whose two libraries are there already, so it stops after the install and
# nothing is installed or fetched. Usage: setup_wait_test.sh path/to/scripts/setup.sh
set -uo pipefail

setup=${1:?usage: setup_wait_test.sh path/to/scripts/setup.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bin="$work/bin"
mkdir -p "$bin"
cat >"$bin/dpkg-query" <<'STANDIN'
#!/bin/sh
exit 1
STANDIN
cat >"$bin/id" <<'STANDIN'
#!/bin/sh
echo 0
STANDIN
# Refuses the lock while it has been called fewer than APT_REFUSALS times, as apt-get says it;
# with APT_ERROR set it fails with that message instead. Every call is logged in APT_LOG.
cat >"$bin/apt-get" <<'STANDIN'
#!/bin/sh
calls=0
[ -f "$APT_LOG" ] && calls=$(wc -l <"$APT_LOG")
echo "$*" >>"$APT_LOG"
if [ -n "${APT_ERROR:-}" ]; then
  echo "$APT_ERROR" >&2
  exit 100
fi
if [ "$calls" -lt "$APT_REFUSALS" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
exit 0
STANDIN
chmod +x "$bin"/*

# Runs the set-up in a checkout of its own: run_case NAME WAIT REFUSALS [ERROR]. Leaves its exit
# status, standard output and error, and the stand-in's log in $work/NAME/.
run_case() {
  local dir="$work/$1"
  mkdir -p "$dir/scripts" "$dir/.deps/imgui" "$dir/.deps/miniaudio"
  cp "$setup" "$dir/scripts/setup.sh"
  echo '#define IMGUI_VERSION       "1.92.2b"' >"$dir/.deps/imgui/imgui.h"
  printf '#define MA_VERSION_MAJOR 0\n#define MA_VERSION_MINOR 11\n' >"$dir/.deps/miniaudio/miniaudio.h"
  PATH="$bin:$PATH" TAVI_SETUP_LOCK_WAIT=$2 APT_REFUSALS=$3 APT_ERROR=${4:-} APT_LOG="$dir/apt.log" \
    bash "$dir/scripts/setup.sh" >"$dir/out" 2>"$dir/err" </dev/null
  echo $? >"$dir/status"
}

source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
count() { grep -c -- "$2" "$work/$1/$3" 2>/dev/null || true; }
show() {  # what the set-up said, for a failure
  echo "--- $1: status $(cat "$work/$1/status"); stdout, stderr, apt-get calls:" >&2
  cat "$work/$1/out" "$work/$1/err" "$work/$1/apt.log" >&2 2>/dev/null
}

# The two waits run side by side: a few seconds in all.
run_case waits 6 2 &
run_case gives_up 3 1000000 &
run_case other_error 6 0 "E: Unable to locate package nothing-like-it" &
wait

# Refused twice, then free: the set-up waits, says so once, and installs every missing package.
check "the wait goes on past the second refusal" [ "$(cat "$work/waits/status")" = 0 ]
check "the wait is told once" [ "$(count waits 'setup: another package manager is at work; waiting for it (6 s at most)' err)" = 1 ]
check "apt-get is asked to update three times and then to install" \
  [ "$(cat "$work/waits/apt.log")" = "$(printf -- '-qq update\n-qq update\n-qq update\ninstall -y -qq --no-install-recommends %s' \
    "$(sed -n 's/^setup: installing //p' "$work/waits/out")")" ]
check "every package is installed" grep -q '^setup: installing g++ cmake .* ccache$' "$work/waits/out"
[ "$failures" = 0 ] || show waits

# Never free: the set-up gives up once the wait is over, with apt's word and its own.
before=$failures
check "the set-up fails" [ "$(cat "$work/gives_up/status")" = 1 ]
check "it waited past the first refusal" [ "$(count gives_up '^-qq update$' apt.log)" -ge 2 ]
check "it never installs" [ "$(count gives_up install apt.log)" = 0 ]
check "apt's word is shown" grep -q '^E: Could not get lock' "$work/gives_up/err"
check "it gives up with its message" grep -qxF \
  'setup: apt-get update: another package manager still holds the locks after 3 s; run the set-up again once it has finished' \
  "$work/gives_up/err"
[ "$failures" = "$before" ] || show gives_up

# Any other failure of apt-get fails at once, with no wait.
before=$failures
check "another failure fails the set-up" [ "$(cat "$work/other_error/status")" = 1 ]
check "another failure is not waited on" [ "$(count other_error '' apt.log)" = 1 ]
check "another failure is told" grep -qxF 'setup: apt-get update failed' "$work/other_error/err"
[ "$failures" = "$before" ] || show other_error

echo "setup wait: $passes passed, $failures failed"
[ "$failures" = 0 ]
