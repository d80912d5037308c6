#!/bin/sh
# Builds the sanitizer build and runs every test (unit tests, console scripts, the crash test).
set -eu
cd "$(dirname "$0")"
./tools/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug "$@"
