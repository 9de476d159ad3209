#!/usr/bin/env bash
# Builds the program and starts it. Only the program is built; the test
# command (scripts/test.sh) builds the tests and benchmarks in the same tree.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
source "$root/scripts/configure.sh"
configure "$root/build/release" "${release_options[@]}"
cmake --build "$root/build/release" --parallel "$(nproc)" --target tavimorra
exec "$root/build/release/app/tavimorra" "$@"
