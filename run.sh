#!/bin/sh
# Builds the release build and starts the game: in a window when a display is there,
# otherwise it explains how to run headless.
set -eu
cd "$(dirname "$0")"
./tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target torvaline
exec ./build/release/torvaline "$@"
