#!/bin/sh
# cross-libraries.sh [--print-prefix]: the libraries Windows lacks, cross-built
# for x86_64-w64-mingw32 from Debian's own source packages, in a prefix shared
# by every checkout on the machine. Prints the prefix's path on stdout.
#
# The prefix is named after what goes into it: the source versions (those of
# the Linux development packages installed here, so both builds use the same
# library versions), the cross compiler's version and RECIPE below. A prefix
# that exists is used as it is; nothing is built twice.
#
#   ORLU_CROSS_CACHE  where prefixes live (default: $XDG_CACHE_HOME/orlussd-cross)
#   JOBS              parallel compile jobs (default: nproc)
#
# --print-prefix names the prefix without building it.
set -eu

# Raise when the way a library is built changes, so a new prefix is made.
RECIPE=1
TRIPLET=x86_64-w64-mingw32
# Source package, and the Linux development package whose version it follows.
PACKAGES="googletest:libgtest-dev pugixml:libpugixml-dev libjsoncpp:libjsoncpp-dev libzip:libzip-dev"

here=$(cd "$(dirname "$0")" && pwd)
toolchain="$here/../cmake/mingw-w64-x86_64.cmake"
cache=${ORLU_CROSS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/orlussd-cross}
jobs=${JOBS:-$(nproc)}

say() { echo "cross-libraries: $*" >&2; }

source_version() {
  dpkg-query -W -f '${source:Version}' "$1" 2>/dev/null || {
    say "$1 is not installed; its version picks the source to build"
    exit 1
  }
}

versions=""
for entry in $PACKAGES; do
  versions="$versions ${entry%%:*}=$(source_version "${entry#*:}")"
done
compiler=$("$TRIPLET-g++-posix" -dumpfullversion)
key=$(printf '%s\n' "recipe=$RECIPE" "compiler=$compiler" $versions | sha256sum | cut -c1-16)
prefix="$cache/$TRIPLET-$key"

if [ "${1:-}" = --print-prefix ] || [ -f "$prefix/versions.txt" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# One build at a time per cache; a second caller waits and then finds it done.
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/versions.txt" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
stage="$work/prefix"

# apt with a state of its own: deb-src entries for the suites (and keys) the
# machine's own sources name, so the system's apt setup is left untouched.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] || continue
  grep -q '^URIs:.*debian' "$sources" || continue
  sed 's/^Types:.*/Types: deb-src/' "$sources" > "$apt_dir/sources.list.d/$(basename "$sources")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
else
  : > "$apt_dir/sources.list"
fi
apt_options="-o Dir::Etc::SourceList=$apt_dir/sources.list
  -o Dir::Etc::SourceParts=$apt_dir/sources.list.d
  -o Dir::State::Lists=$apt_dir/lists -o Dir::Cache=$apt_dir/cache
  -o APT::Sandbox::User=root -qq"
say "reading the source package lists"
# shellcheck disable=SC2086  # the options are words
apt-get $apt_options update >&2

cmake_build() {
  name=$1
  shift
  say "building $name"
  cmake -S "$work/src/$name" -B "$work/build/$name" -G Ninja -Wno-dev \
    --toolchain "$toolchain" -DORLU_CROSS_PREFIX="$stage" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
    -DBUILD_SHARED_LIBS=OFF "$@" >&2
  cmake --build "$work/build/$name" -j "$jobs" >&2
  cmake --install "$work/build/$name" >&2
}

mkdir -p "$work/src"
for entry in $versions; do
  package=${entry%%=*}
  version=${entry#*=}
  say "fetching $package $version"
  (cd "$work/src" &&
    # shellcheck disable=SC2086
    apt-get $apt_options source "$package=$version" >&2)
  tree=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$package-*" | head -n 1)
  mv "$tree" "$work/src/$package"
done

cmake_build googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
cmake_build pugixml -DPUGIXML_BUILD_TESTS=OFF
cmake_build libjsoncpp -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF
# zlib is Debian's libz-mingw-w64-dev; encryption through Windows' own BCrypt.
cmake_build libzip -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=ON

printf '%s\n' "recipe=$RECIPE" "compiler=$compiler" $versions > "$stage/versions.txt"
mv "$stage" "$prefix"
say "ready: $prefix"
echo "$prefix"
