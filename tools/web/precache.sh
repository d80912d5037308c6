#!/bin/sh
# Writes SITE/precache.js for the service worker: every file of the built site (but the worker and
# this list) and a version stamp made of their contents, so that a changed build replaces the
# cached copy in players' browsers and an unchanged one keeps it.
# Usage: tools/web/precache.sh SITE_DIR
set -eu
site=${1:?usage: precache.sh SITE_DIR}
cd "$site"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
find . -type f ! -name sw.js ! -name precache.js | sed 's|^\./||' | LC_ALL=C sort > "$list"
count=$(wc -l < "$list")
[ "$count" -gt 0 ] || { echo "precache: no files in $site" >&2; exit 1; }
if grep -q '["\\]' "$list"; then echo "precache: a file name in $site holds a quote or backslash" >&2; exit 1; fi
version=$(tr '\n' '\0' < "$list" | xargs -0 sha256sum | sha256sum | cut -c1-16)
{
  echo '// Written by tools/web/precache.sh: the files the service worker keeps, and their version.'
  echo 'self.TORVALINE_PRECACHE = {'
  echo "  version: \"$version\","
  echo '  files: ['
  sed 's/.*/    "&",/' "$list"
  echo '  ],'
  echo '};'
} > precache.js
echo "precache: $count files, version $version"
