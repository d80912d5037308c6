#!/bin/sh
# Runs the browser tests on a built site (default build/web/site): installs Debian's Chromium
# (and Node.js with npm where there is no node) when missing, the pinned playwright-core from
# the npm registry when its version is not the locked one, then node's test runner; then the
# WebKit smoke test (webkit_smoke.py, installing python3-gi and WebKitGTK's bindings when missing).
# Usage: tests/web/run.sh [SITE_DIR]   (TORVALINE_CHROMIUM names another Chromium;
#        TORVALINE_WEBKIT_TESTS=0 leaves WebKit out)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "${1:-$here/../../build/web/site}" && pwd)
[ -f "$site/index.html" ] || { echo "web tests: no index.html in $site (build it with tools/web/build.sh)" >&2; exit 1; }

missing=""
[ -n "${TORVALINE_CHROMIUM:-}" ] || command -v chromium >/dev/null 2>&1 || command -v chromium-browser >/dev/null 2>&1 ||
  missing="$missing chromium"
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] || "$here/../../tools/setup.sh" $missing

cd "$here"
want=$(sed -n 's/.*"playwright-core": "\([^"]*\)".*/\1/p' package.json)
have=$(sed -n 's/^ *"version": "\([^"]*\)".*/\1/p' node_modules/playwright-core/package.json 2>/dev/null | head -n 1)
if [ "$want" != "$have" ]; then
  npm ci --no-audit --no-fund --prefer-offline
fi
# Every *.test.mjs beside this script, one file at a time (each starts its own browsers).
TORVALINE_WEB_SITE="$site" node --test --test-concurrency=1 ./*.test.mjs
# Then Safari's engine: Debian's WebKitGTK in an X server of its own (TORVALINE_WEBKIT_TESTS=0 leaves it out).
if [ "${TORVALINE_WEBKIT_TESTS:-1}" != 0 ]; then
  "$here/../../tools/setup.sh" python3-gi gir1.2-webkit2-4.1 xvfb xauth
  xvfb-run -a /usr/bin/python3 "$here/webkit_smoke.py" "$site" "$here/scripts"
fi
