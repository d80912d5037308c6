#!/bin/sh
# Installs the Debian 12 packages the game and its tests need, skipping those already there.
# As root it runs apt-get directly, otherwise through sudo; with neither it prints the
# command to run and exits non-zero. With package names as arguments it installs those instead
# (tests/web/run.sh: the browser tests' Chromium).
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
libsqlite3-dev sqlite3 libbullet-dev libssl-dev libicu-dev nlohmann-json3-dev libcli11-dev \
libstb-dev libsdl2-dev libepoxy-dev libcpp-httplib-dev xvfb xauth libgl1-mesa-dri mesa-utils \
fonts-dejavu-core desktop-file-utils appstream libtinygltf-dev libmeshoptimizer-dev"
[ "$#" -eq 0 ] || PACKAGES="$*"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

cmd="apt-get install -y --no-install-recommends$missing"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $cmd
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive $cmd
else
  echo "setup: missing packages:$missing" >&2
  echo "setup: run as root:  apt-get update && $cmd" >&2
  exit 1
fi
