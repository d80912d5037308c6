#!/bin/sh
# Builds the game for the browser into build/web/site/ (index.html, the .js, .wasm and the
# preloaded data, the manifest, the service worker and the icons).
#
# Everything comes from Debian: emscripten, and the libraries the game links built from their
# Debian source packages with it. Those builds are kept under ~/.cache/torvaline-web/ (or
# $TORVALINE_WEB_CACHE), one folder per library named by its source version and emscripten's,
# so a second build is little more than the game's own compile.
#
#   tools/web/build.sh            # release build
#   JOBS=8 tools/web/build.sh     # more compile jobs (default 4)
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
CACHE=${TORVALINE_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/torvaline-web}
JOBS=${JOBS:-4}
OUT=$ROOT/build/web
start=$(date +%s)
say() { echo "web: $*"; }

# [1] Debian packages: the desktop's (headers of the header-only libraries come from there),
# emscripten, and dpkg-dev for unpacking source packages.
"$ROOT/tools/setup.sh"
"$ROOT/tools/setup.sh" emscripten dpkg-dev python3 xz-utils

# [2] emscripten with a private configuration: Debian's freezes the system cache, so a
# writable copy of it is kept here; its JS tools find acorn among Debian's node modules.
EMVER=$(cat /usr/share/emscripten/emscripten-version.txt | tr -d '"\n ')
EMDIR=$CACHE/emscripten-$EMVER
if [ ! -f "$EMDIR/.done" ]; then
  say "copying emscripten's library cache to $EMDIR (once)"
  rm -rf "$EMDIR" && mkdir -p "$EMDIR"
  cp -a /usr/share/emscripten/cache "$EMDIR/cache"
  sed -e '/^FROZEN_CACHE/d' /usr/share/emscripten/.emscripten > "$EMDIR/config"
  printf '\nCACHE = "%s"\n' "$EMDIR/cache" >> "$EMDIR/config"
  touch "$EMDIR/.done"
fi
export EM_CONFIG="$EMDIR/config"
export NODE_PATH=/usr/share/nodejs
export EM_CACHE="$EMDIR/cache"

# [3] Source packages through a private apt configuration with deb-src lines (the system's
# sources stay as they are).
APTDIR=$CACHE/apt
mkdir -p "$APTDIR/lists/partial" "$APTDIR/archives/partial" "$APTDIR/sources"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS="";FS="\n"} /URIs:[^\n]*debian/ {
           t="";u="";s="";c="";
           for(i=1;i<=NF;i++){ split($i,kv,": ");
             if(kv[1]=="URIs")u=kv[2]; if(kv[1]=="Suites")s=kv[2]; if(kv[1]=="Components")c=kv[2]; }
           n=split(s,ss," "); for(j=1;j<=n;j++) print "deb-src " u " " ss[j] " " c }' "$f"
  done
} | sort -u > "$APTDIR/sources.list"
cat > "$APTDIR/apt.conf" <<EOF
Dir::Etc::SourceList "$APTDIR/sources.list";
Dir::Etc::SourceParts "$APTDIR/none";
Dir::State::Lists "$APTDIR/lists";
Dir::Cache "$APTDIR/cache";
Dir::Cache::Archives "$APTDIR/archives";
APT::Sandbox::User "root";
EOF
export APT_CONFIG="$APTDIR/apt.conf"
if [ ! -f "$APTDIR/.updated" ] || [ -n "$(find "$APTDIR/.updated" -mtime +7)" ]; then
  say "reading the source package lists"
  apt-get update -qq -o APT::Sandbox::User=root && touch "$APTDIR/.updated"
fi
srcver() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1; }

# Unpacks source package $1 (version $2) into $3 (once).
unpack() {
  [ -d "$3" ] && return 0
  mkdir -p "$APTDIR/sources/$1-$2"
  (cd "$APTDIR/sources/$1-$2" && apt-get source -qq "$1=$2" >/dev/null 2>&1 || apt-get source "$1=$2")
  dir=$(find "$APTDIR/sources/$1-$2" -mindepth 1 -maxdepth 1 -type d | head -1)
  mv "$dir" "$3"
}

EMCFLAGS="-O2 -ffp-contract=off"
PREFIXES=""

# [4] The libraries, each installed into its own prefix named by its versions.
build_sdl2() {
  src=$1/src; prefix=$2
  emcmake cmake -S "$src" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_C_FLAGS="$EMCFLAGS" -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_TEST=OFF -DSDL_THREADS=OFF \
    -DSDL_PTHREADS=OFF >"$1/configure.log" 2>&1 || { tail -n 30 "$1/configure.log"; return 1; }
  cmake --build "$1/build" -j "$JOBS" >"$1/build.log" 2>&1 || { tail -n 30 "$1/build.log"; return 1; }
  cmake --install "$1/build" >/dev/null
}
build_bullet() {
  src=$1/src; prefix=$2
  emcmake cmake -S "$src" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_CXX_FLAGS="$EMCFLAGS" -DCMAKE_C_FLAGS="$EMCFLAGS" -DBUILD_SHARED_LIBS=OFF -DINSTALL_LIBS=ON \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF \
    -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_BULLET3=OFF >"$1/configure.log" 2>&1 || { tail -n 30 "$1/configure.log"; return 1; }
  cmake --build "$1/build" -j "$JOBS" >"$1/build.log" 2>&1 || { tail -n 30 "$1/build.log"; return 1; }
  cmake --install "$1/build" >/dev/null
}
build_sqlite3() {
  src=$1/src; prefix=$2
  # No package ships the one-file amalgamation: the source package makes it.
  mkdir -p "$1/amalg" && (cd "$1/amalg" && "$src/configure" >"$1/configure.log" 2>&1 && make sqlite3.c >"$1/build.log" 2>&1) \
    || { tail -n 30 "$1/build.log" "$1/configure.log"; return 1; }
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$1/amalg/sqlite3.h" "$1/amalg/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$1/amalg/sqlite3.h" "$prefix/include/"
  emcc $EMCFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
    -c "$1/amalg/sqlite3.c" -o "$1/sqlite3.o"
  emar rcs "$prefix/lib/libsqlite3.a" "$1/sqlite3.o"
}
build_meshoptimizer() {
  src=$1/src; prefix=$2
  emcmake cmake -S "$src" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_CXX_FLAGS="$EMCFLAGS" -DMESHOPT_BUILD_SHARED_LIBS=OFF >"$1/configure.log" 2>&1 || { tail -n 30 "$1/configure.log"; return 1; }
  cmake --build "$1/build" -j "$JOBS" >"$1/build.log" 2>&1 || { tail -n 30 "$1/build.log"; return 1; }
  cmake --install "$1/build" >/dev/null
}
build_icu() {
  src=$1/src/source; prefix=$2
  # ICU's configure refuses the wasm target: a native build provides its tools, and the
  # library is cross-built as if for 32-bit Linux.
  # Only what the cross build and the data trimming use: the libraries and icupkg.
  mkdir -p "$1/native/lib" "$1/native/bin" "$1/wasm/lib" "$1/wasm/bin"
  if [ ! -f "$1/native/.done" ]; then
    (cd "$1/native" && "$src/configure" --disable-tests --disable-samples >"$1/native-configure.log" 2>&1 \
       && make config/icucross.mk config/icucross.inc >"$1/native-build.log" 2>&1 \
       && for d in stubdata common i18n tools/toolutil tools/icupkg; do make -j "$JOBS" -C "$d" || exit 1; done \
          >>"$1/native-build.log" 2>&1) || { tail -n 30 "$1/native-build.log"; return 1; }
    touch "$1/native/.done"
  fi
  (cd "$1/wasm" && CFLAGS="$EMCFLAGS" CXXFLAGS="$EMCFLAGS" emconfigure "$src/configure" --host=i686-pc-linux-gnu \
     --with-cross-build="$1/native" --enable-static --disable-shared --disable-tools --disable-tests \
     --disable-samples --disable-extras --disable-icuio --disable-layoutex --disable-dyload \
     --with-data-packaging=archive --prefix="$prefix" >"$1/wasm-configure.log" 2>&1 \
   && emmake make -j "$JOBS" -C stubdata >"$1/wasm-build.log" 2>&1 \
   && emmake make -j "$JOBS" -C common >>"$1/wasm-build.log" 2>&1 \
   && emmake make -j "$JOBS" -C i18n >>"$1/wasm-build.log" 2>&1) || { tail -n 30 "$1/wasm-build.log" "$1/wasm-configure.log"; return 1; }
  mkdir -p "$prefix/lib" "$prefix/include/unicode" "$prefix/share"
  cp "$1/wasm/lib/libicuuc.a" "$1/wasm/lib/libicui18n.a" "$prefix/lib/"
  cp "$1/wasm/stubdata/libicudata.a" "$prefix/lib/" 2>/dev/null || cp "$1/wasm/lib/libicudata.a" "$prefix/lib/"
  cp "$src"/common/unicode/*.h "$src"/i18n/unicode/*.h "$prefix/include/unicode/"
  # The data: the archive without what the game never asks for: the locales it does not show
  # (it keeps root, English, German, Turkish and French and what is not per locale), break
  # rules, collation, transliteration, units, spelled-out numbers and converters (it speaks
  # UTF-8 only); number formats need the currencies. About 2.3 MB of 31.
  dat=$(ls "$src"/data/in/icudt*l.dat | head -1)
  name=$(basename "$dat" .dat)
  icupkg="$1/native/bin/icupkg"
  LD_LIBRARY_PATH="$1/native/lib" "$icupkg" -l "$dat" > "$1/items.txt"
  keep='(root|en|de|tr|fr|pool|res_index|supplementalData|metaZones|timezoneTypes|windowsZones|keyTypeData|likelySubtags|numberingSystems|plurals|dayPeriods|genderList|grammaticalFeatures|units|currencyNumericCodes|icuver|icustd|zoneinfo64|tzdbNames|langInfo|pluralRanges)'
  { grep -E '(^|/)[a-z]{2,3}(_[A-Za-z0-9]*)*\.res$' "$1/items.txt" | grep -vE "(^|/)$keep(_[A-Za-z0-9]*)*\.res$"
    grep -E '^(brkitr|coll|translit|unit|rbnf)/|\.cnv$|^unames\.icu$|^confusables|\.spp$' "$1/items.txt"
  } | sort -u > "$1/drop.txt"
  mkdir -p "$1/trim" && cp "$dat" "$1/trim/$name.dat"
  LD_LIBRARY_PATH="$1/native/lib" "$icupkg" -r "$1/drop.txt" "$1/trim/$name.dat" "$prefix/share/$name.dat" >/dev/null
}
# Headers of the header-only libraries, copied from Debian's -dev packages into a folder of
# their own (the system's /usr/include must not be on a wasm compile's path).
build_headers() {
  prefix=$2; mkdir -p "$prefix/include"
  cp -r /usr/include/nlohmann /usr/include/CLI /usr/include/stb "$prefix/include/"
  cp /usr/include/tiny_gltf.h "$prefix/include/"
}

lib() {   # lib NAME SOURCE-PACKAGE [RECIPE]: RECIPE counts changes to how it is built here
  ver=$(srcver "$2")
  [ -n "$ver" ] || { echo "web: no source package $2 (is deb-src reachable?)" >&2; exit 1; }
  key="$1-$(echo "$ver" | tr ':~+' '___')-em$EMVER${3:+-r$3}"
  prefix=$CACHE/$key
  if [ ! -f "$prefix/.done" ]; then
    say "building $1 $ver from the source package $2"
    t0=$(date +%s)
    # A build cut short goes on where it stopped (its work folder stays until it succeeds).
    rm -rf "$prefix" && mkdir -p "$CACHE/work/$key"
    unpack "$2" "$ver" "$CACHE/work/$key/src"
    # Once more on a failure: a loaded machine has been seen to fail one of emscripten's
    # checks now and then; the second try goes on from where the first stopped.
    "build_$1" "$CACHE/work/$key" "$prefix" || { say "$1 failed; trying once more"; "build_$1" "$CACHE/work/$key" "$prefix"; }
    touch "$prefix/.done"
    rm -rf "$CACHE/work/$key"
    for old in "$CACHE/$1"-*; do   # builds of other versions are not used again
      [ "$old" = "$prefix" ] || rm -rf "$old"
    done
    say "$1 built in $(( $(date +%s) - t0 )) s"
  fi
  PREFIXES="$PREFIXES;$prefix"
}
lib sdl2 libsdl2
lib bullet bullet
lib sqlite3 sqlite3
lib meshoptimizer meshoptimizer
lib icu icu 3
hkey="headers-$(dpkg-query -W -f='${Version}' nlohmann-json3-dev libcli11-dev libstb-dev libtinygltf-dev | tr ':~+' '___')"
if [ ! -f "$CACHE/$hkey/.done" ]; then build_headers x "$CACHE/$hkey" && touch "$CACHE/$hkey/.done"; fi
PREFIXES="${PREFIXES#;};$CACHE/$hkey"
say "libraries ready ($(( $(date +%s) - start )) s)"
[ "${TORVALINE_WEB_DEPS_ONLY:-}" = 1 ] && exit 0
mkdir -p "$OUT"

# [5] The game.
emcmake cmake -S "$ROOT" -B "$OUT/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTORVALINE_WEB_DEPS="$PREFIXES" -DTORVALINE_WEB_SITE="$OUT/site" >"$OUT/configure.log" 2>&1 \
  || { cat "$OUT/configure.log"; exit 1; }
cmake --build "$OUT/build" -j "$JOBS" --target torvaline_web
# The service worker's list of the site's files and their version.
sh "$ROOT/tools/web/precache.sh" "$OUT/site"
say "site in $OUT/site ($(( $(date +%s) - start )) s)"
