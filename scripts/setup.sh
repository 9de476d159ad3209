#!/usr/bin/env bash
# Installs everything the build needs on Debian 12 and fetches the two
# libraries that Debian 12 lacks (Dear ImGui 1.92, miniaudio 0.11) from the
# newer suites through a private apt configuration under .deps/.
# Idempotent and quiet when everything is already present. Debian packages
# named as arguments are installed too (scripts/fuzz.sh asks for clang).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"

die() { echo "setup: $*" >&2; exit 1; }

packages=(
  g++ cmake ninja-build pkg-config lld
  libsdl2-dev libx11-dev libgl-dev libgl1-mesa-dri libstb-dev
  libgtest-dev libbenchmark-dev
  fonts-inter fonts-jetbrains-mono
  xvfb xauth zenity xdg-utils libxtst-dev
  zip unzip zlib1g-dev alsa-utils python3 libasound2 libpulse0 pulseaudio pulseaudio-utils
  dpkg-dev xz-utils ca-certificates ccache
  "$@"
)

# --- Debian packages --------------------------------------------------------
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Another package manager at work (a second set-up, the system's own
# updates) holds apt's and dpkg's locks for a while: wait for it, up to
# lock_wait seconds in all from the first refusal, rather than fail at once.
lock_wait=${TAVI_SETUP_LOCK_WAIT:-120}
lock_deadline=""

# Runs apt-get quietly with `what` in its failure, waiting while the locks
# are held. Its own messages (in English, to be recognised) go to standard
# error once it has finished.
apt_get() {
  local what=$1 err
  shift
  while :; do
    # A refused lock is found before apt-get changes anything, so trying
    # again is safe; apt-get's own wait would keep the user uninformed.
    if err=$(LC_ALL=C apt-get "$@" 2>&1 >/dev/null); then
      [ -z "$err" ] || printf '%s\n' "$err" >&2
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire' <<<"$err"; then
      printf '%s\n' "$err" >&2
      die "$what failed"
    fi
    if [ -z "$lock_deadline" ]; then
      echo "setup: another package manager is at work; waiting for it (${lock_wait} s at most)" >&2
      lock_deadline=$((SECONDS + lock_wait))
    elif ((SECONDS >= lock_deadline)); then
      printf '%s\n' "$err" >&2
      die "$what: another package manager still holds the locks after ${lock_wait} s; run the set-up again once it has finished"
    fi
    sleep 2
  done
}

if ((${#missing[@]})); then
  [ "$(id -u)" -eq 0 ] || die "missing packages (${missing[*]}); run as root or install them"
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get "apt-get update" -qq update
  apt_get "installing ${missing[*]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- Newer-suite libraries --------------------------------------------------
imgui_want_exact="1.92.2b+ds-1"
imgui_dir="$deps/imgui"
miniaudio_dir="$deps/miniaudio"

have_imgui() { [ -f "$imgui_dir/imgui.h" ] && grep -q '#define IMGUI_VERSION *"1\.92' "$imgui_dir/imgui.h"; }
have_miniaudio() {
  [ -f "$miniaudio_dir/miniaudio.h" ] &&
    grep -q '#define MA_VERSION_MAJOR *0' "$miniaudio_dir/miniaudio.h" &&
    grep -q '#define MA_VERSION_MINOR *11' "$miniaudio_dir/miniaudio.h"
}

if have_imgui && have_miniaudio; then exit 0; fi

# A second set-up of this checkout (the run and test commands started
# together) waits while the first fetches and unpacks, then finds it done.
mkdir -p "$deps"
exec 9>"$deps/.setup-lock"
if ! flock -n 9; then
  echo "setup: another set-up of this checkout is fetching the libraries; waiting for it (${lock_wait} s at most)" >&2
  flock -w "$lock_wait" 9 || die "another set-up of this checkout still fetches the libraries after ${lock_wait} s; run the set-up again once it has finished"
fi
if have_imgui && have_miniaudio; then exit 0; fi

# The archive address is read from the machine's own apt sources, never written
# down here: the first Debian main archive (not the security one) it lists.
archive_address() {
  local uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri=$(awk 'tolower($1)=="uris:" { for (i = 2; i <= NF; i++) print $i }' \
            /etc/apt/sources.list.d/*.sources | grep -E '/debian/?$' | head -n 1)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1=="deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; break } }' \
            /etc/apt/sources.list | grep -E '/debian/?$' | head -n 1)
  fi
  printf '%s' "${uri%/}"
}

address=$(archive_address)
[ -n "$address" ] || die "no Debian archive address found in the machine's apt sources"

apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/download"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
{
  for suite in forky sid; do
    echo "deb [signed-by=$keyring] $address $suite main"
    echo "deb-src [signed-by=$keyring] $address $suite main"
  done
} >"$apt_dir/sources.list"

apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Get::List-Cleanup=0"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
  # Archives here may be frozen copies whose Release files are past their
  # validity date; the signatures are still checked.
  -o "Acquire::Check-Valid-Until=false"
  -o "Acquire::Check-Date=false"
)
apt-get "${apt_opts[@]}" -qq update >/dev/null 2>&1 || die "could not read the newer Debian suites at the machine's archive"

cd "$deps/download"
if ! have_imgui; then
  version=$(apt-cache "${apt_opts[@]}" showsrc imgui 2>/dev/null | awk '$1=="Version:" {print $2}' | sort -uV)
  pick=""
  if grep -qxF "$imgui_want_exact" <<<"$version"; then
    pick=$imgui_want_exact
  else
    pick=$(grep -E '^1\.92\.' <<<"$version" | tail -n 1 || true)
  fi
  [ -n "$pick" ] || die "no Dear ImGui 1.92.x source package in the newer suites"
  rm -f imgui_*
  apt-get "${apt_opts[@]}" -qq source --download-only "imgui=$pick" >/dev/null 2>&1 \
    || die "could not download the imgui $pick source package"
  orig=$(ls imgui_*.orig.tar.* | head -n 1)
  rm -rf "$imgui_dir" "$deps/imgui-unpack"
  mkdir -p "$deps/imgui-unpack"
  tar -xf "$orig" -C "$deps/imgui-unpack"
  mv "$deps/imgui-unpack"/imgui-* "$imgui_dir"
  rm -rf "$deps/imgui-unpack"
  have_imgui || die "the imgui package did not hold Dear ImGui 1.92"
fi

if ! have_miniaudio; then
  version=$(apt-cache "${apt_opts[@]}" policy libminiaudio-dev 2>/dev/null | awk '$1=="Candidate:" {print $2}')
  case "$version" in 0.11.*) ;; *) die "no miniaudio 0.11.x in the newer suites (found '${version:-nothing}')";; esac
  rm -f libminiaudio-dev_*.deb
  apt-get "${apt_opts[@]}" -qq download "libminiaudio-dev=$version" >/dev/null 2>&1 \
    || die "could not download libminiaudio-dev $version"
  rm -rf "$deps/miniaudio-unpack" "$miniaudio_dir"
  dpkg -x libminiaudio-dev_*.deb "$deps/miniaudio-unpack"
  mkdir -p "$miniaudio_dir"
  cp "$deps/miniaudio-unpack/usr/include/miniaudio.h" "$miniaudio_dir/"
  rm -rf "$deps/miniaudio-unpack"
  have_miniaudio || die "the libminiaudio-dev package did not hold miniaudio 0.11"
fi
