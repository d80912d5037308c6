#!/bin/sh
# Builds the release build and starts the game: in a window when a display is there,
# otherwise it explains how to run headless.
#   ./run.sh --web [--host ADDR] [--port N]   builds the browser version and serves it
#                                            (default http://127.0.0.1:8080/)
set -eu
cd "$(dirname "$0")"
if [ "${1:-}" = "--web" ]; then
  shift
  host=127.0.0.1
  port=8080
  while [ $# -gt 0 ]; do
    case "$1" in
      --host) host=${2:?--host needs an address}; shift 2 ;;
      --port) port=${2:?--port needs a number}; shift 2 ;;
      *) echo "run.sh --web: unknown option $1 (--host ADDR, --port N)" >&2; exit 2 ;;
    esac
  done
  ./tools/web/build.sh
  echo "Serving build/web/site on http://$host:$port/ (Ctrl+C stops)"
  exec python3 -m http.server --bind "$host" --directory build/web/site "$port"
fi
./tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target torvaline
exec ./build/release/torvaline "$@"
