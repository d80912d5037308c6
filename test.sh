#!/bin/sh
# Builds the sanitizer build and runs every test (unit tests, console scripts, the crash test),
# then builds the browser version and plays it in Debian's Chromium as a phone would
# (tests/web/; TORVALINE_WEB_TESTS=0 leaves that part out).
set -eu
cd "$(dirname "$0")"
./tools/setup.sh
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug "$@"
if [ "${TORVALINE_WEB_TESTS:-1}" != 0 ]; then
  ./tools/web/build.sh
  ./tests/web/run.sh build/web/site
fi
