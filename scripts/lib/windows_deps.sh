# The libraries that the Windows build links, built once per machine for
# 64-bit Windows with mingw-w64 from Debian's own source packages and kept in
# a cache outside the checkout. Sourced by scripts/make_windows.sh; not run.
#
# Each library lands in its own prefix named after the source version, the
# compiler version and the configure flags, so that a change to any of them
# builds it again and an unchanged one costs nothing.

LEAFTALLY_MINGW_HOST=x86_64-w64-mingw32
# The Debian packages whose copyright files hold the licences of the libraries
# the Windows programs link (packaging/windows/windows_packages.cmake ships
# them as THIRD-PARTY-NOTICES.txt).
LEAFTALLY_WINDOWS_NOTICE_PACKAGES=(libwxbase3.2-1 libqpdf29 libjpeg62-turbo libdeflate0 libexpat1
                                   libminizip1 libopenjp2-7 mingw-w64-x86-64-dev gcc-mingw-w64-base)
LEAFTALLY_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
                            dpkg-dev nsis wine wine64 xvfb xauth xdotool imagemagick zip unzip
                            cmake ninja-build make nlohmann-json3-dev libgtest-dev
                            "${LEAFTALLY_WINDOWS_NOTICE_PACKAGES[@]}")

# Where the built libraries live: LEAFTALLY_DEPS_CACHE when set, otherwise
# the user's cache folder.
leaftally_deps_cache() {
  printf '%s\n' "${LEAFTALLY_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/leaftally-deps}"
}

# apt-get source needs deb-src lines. Where the machine has none for its own
# release, derive them from the binary lines it has, in a file of our own.
leaftally_enable_sources() {
  local pkg=$1
  if [ -n "$(apt-cache showsrc "$pkg" 2>/dev/null | head -n 1)" ]; then
    return 0
  fi
  leaftally_as_root || { echo "apt-get source needs root to add deb-src lines" >&2; return 1; }
  local codename list=/etc/apt/sources.list.d/leaftally-deb-src.sources
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "cannot tell this machine's Debian release" >&2; return 1; }
  {
    local f
    # deb822 files: copy every stanza of this release, as deb-src.
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      awk -v rel="$codename" '
        function flush() { if (keep && text != "") printf "%s\n", text; text = ""; keep = 0 }
        /^[[:space:]]*$/ { flush(); next }
        /^Types:/ { text = text "Types: deb-src\n"; next }
        /^Suites:/ { if ($0 ~ ("[[:space:]]" rel "([-[:space:]]|$)")) keep = 1 }
        { text = text $0 "\n" }
        END { flush() }' "$f"
    done
    # One-line files: "deb URI SUITE ..." becomes a stanza of its own.
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      awk -v rel="$codename" '
        $1 == "deb" && $0 !~ /\[/ && $3 ~ ("^" rel "([-]|$)") {
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3
          for (i = 4; i <= NF; i++) printf " %s", $i
          printf "\n\n"
        }' "$f"
    done
  } | "${LEAFTALLY_AS_ROOT[@]}" tee "$list" >/dev/null
  "${LEAFTALLY_AS_ROOT[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  if [ -z "$(apt-cache showsrc "$pkg" 2>/dev/null | head -n 1)" ]; then
    echo "no source package $pkg after adding deb-src lines to $list" >&2
    return 1
  fi
}

# Unpacks the source package PKG, at the version of the installed binary
# package BIN when given, into DIR; prints the source folder.
leaftally_fetch_source() {
  local pkg=$1 dir=$2 version
  leaftally_enable_sources "$pkg" >&2
  version=$(apt-cache showsrc "$pkg" | awk '/^Version:/ { print $2; exit }')
  mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq "$pkg=$version" >&2)
  find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$pkg-*" | head -n 1
}

leaftally_source_version() {
  leaftally_enable_sources "$1" >&2
  # Without the epoch: a colon would split a search path.
  apt-cache showsrc "$1" | awk '/^Version:/ { sub(/^[0-9]+:/, "", $2); print $2; exit }'
}

leaftally_key() {
  printf '%s' "$*" | sha256sum | cut -c1-12
}

# wxWidgets 3.2 for MSW, static, without the image, compression and XML
# libraries that Debian strips from its source and that the program does not
# use, and without the controls it does not use. Prints the prefix.
LEAFTALLY_WX_CONFIGURE=(--disable-shared --with-msw --without-libpng --without-libjpeg
                        --without-libtiff --without-zlib --without-expat --without-liblzma
                        --without-libcurl --without-opengl --disable-svg --disable-xrc
                        --disable-html --disable-webview --disable-stc --disable-aui
                        --disable-richtext --disable-ribbon --disable-propgrid
                        --disable-mediactrl --disable-precomp-headers)

leaftally_build_wx() {
  local cache version compiler prefix work src
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version wxwidgets3.2)
  compiler=$("$LEAFTALLY_MINGW_HOST-g++-posix" -dumpfullversion)
  prefix=$cache/wx-$version-gcc$compiler-$(leaftally_key "${LEAFTALLY_WX_CONFIGURE[*]}")
  if [ -x "$prefix/bin/wx-config" ] && [ -f "$prefix/.complete" ]; then
    printf '%s\n' "$prefix"
    return 0
  fi
  echo "Building wxWidgets $version for Windows into $prefix (about 16 minutes on two cores, once)" >&2
  work=$(mktemp -d "$cache/wx-build.XXXXXX")
  src=$(leaftally_fetch_source wxwidgets3.2 "$work")
  rm -rf "$prefix"
  (
    set -e
    mkdir -p "$work/build"
    cd "$work/build"
    "$src/configure" --host="$LEAFTALLY_MINGW_HOST" --prefix="$prefix" \
      CC="$LEAFTALLY_MINGW_HOST-gcc-posix" CXX="$LEAFTALLY_MINGW_HOST-g++-posix" \
      CFLAGS=-O2 CXXFLAGS=-O2 "${LEAFTALLY_WX_CONFIGURE[@]}" >"$work/configure.log" 2>&1 ||
      { tail -n 40 "$work/configure.log" >&2; exit 1; }
    make -j "$(leaftally_jobs)" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
    make install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
  ) || { echo "wxWidgets build failed; its logs are in $work" >&2; return 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  printf '%s\n' "$prefix"
}

# nlohmann-json is headers only: Debian's own package serves the Windows
# build too, copied into a prefix of its own so that the cross build finds
# it without seeing the rest of this machine's /usr. Prints the prefix.
leaftally_stage_json() {
  local cache version prefix
  cache=$(leaftally_deps_cache)
  version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
  prefix=$cache/nlohmann-json-$version
  if [ ! -f "$prefix/.complete" ]; then
    rm -rf "$prefix"
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    cp -a /usr/include/nlohmann "$prefix/include/"
    cp -a /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
    touch "$prefix/.complete"
  fi
  printf '%s\n' "$prefix"
}

# Runs "cmake configure, build TARGET, done" for a CMake source tree of a
# dependency, cross-compiled with the project's own toolchain file; logs go
# to the work folder and their tail to stderr on failure.
leaftally_cmake_dep() {
  local src=$1 build=$2 target=$3
  shift 3
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >"$build.configure.log" 2>&1 ||
    { tail -n 40 "$build.configure.log" >&2; return 1; }
  cmake --build "$build" -j "$(leaftally_jobs)" --target "$target" >"$build.build.log" 2>&1 ||
    { tail -n 40 "$build.build.log" >&2; return 1; }
}

# libjpeg-turbo, static, for qpdf (which needs it to link, though a page
# count never decodes an image). Prints the prefix.
LEAFTALLY_JPEG_CONFIGURE=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
                          -DWITH_SIMD=OFF -DWITH_JPEG8=OFF)

leaftally_build_jpeg() {
  local cache version prefix work src
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version libjpeg-turbo)
  prefix=$cache/jpeg-$version-$(leaftally_key "$("$LEAFTALLY_MINGW_HOST-g++-posix" -dumpfullversion)" "${LEAFTALLY_JPEG_CONFIGURE[*]}")
  if [ -f "$prefix/.complete" ]; then
    printf '%s\n' "$prefix"
    return 0
  fi
  echo "Building libjpeg-turbo $version for Windows into $prefix (once)" >&2
  work=$(mktemp -d "$cache/jpeg-build.XXXXXX")
  src=$(leaftally_fetch_source libjpeg-turbo "$work")
  rm -rf "$prefix"
  leaftally_cmake_dep "$src" "$work/build" all -DCMAKE_INSTALL_PREFIX="$prefix" \
    "${LEAFTALLY_JPEG_CONFIGURE[@]}" &&
    cmake --install "$work/build" >"$work/install.log" 2>&1 ||
    { echo "libjpeg-turbo build failed; its logs are in $work" >&2; return 1; }
  touch "$prefix/.complete"
  rm -rf "$work"
  printf '%s\n' "$prefix"
}

# libdeflate, static, which inflates the exact counter's object streams.
# Its Makefile builds the archive alone (named libdeflatestatic.lib for a
# mingw-w64 compiler); it is installed as libdeflate.a with a pkg-config file
# of our own. Prints the prefix.
leaftally_build_deflate() {
  local cache version prefix work src cc
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version libdeflate)
  cc=$LEAFTALLY_MINGW_HOST-gcc-posix
  prefix=$cache/deflate-$version-$(leaftally_key "$("$cc" -dumpfullversion)")
  if [ -f "$prefix/.complete" ]; then
    printf '%s\n' "$prefix"
    return 0
  fi
  echo "Building libdeflate $version for Windows into $prefix (once)" >&2
  work=$(mktemp -d "$cache/deflate-build.XXXXXX")
  src=$(leaftally_fetch_source libdeflate "$work")
  rm -rf "$prefix"
  make -C "$src" -j "$(leaftally_jobs)" CC="$cc" AR="$LEAFTALLY_MINGW_HOST-ar" DISABLE_SHARED=1 \
    libdeflatestatic.lib >"$work/build.log" 2>&1 ||
    { tail -n 40 "$work/build.log" >&2; echo "libdeflate build failed; its logs are in $work" >&2; return 1; }
  mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
  cp "$src/libdeflate.h" "$prefix/include/"
  cp "$src/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
  cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<PC
prefix=$prefix
Name: libdeflate
Description: DEFLATE, zlib and gzip decompression, static, for Windows
Version: ${version%%-*}
Cflags: -I\${prefix}/include
Libs: -L\${prefix}/lib -ldeflate
PC
  touch "$prefix/.complete"
  rm -rf "$work"
  printf '%s\n' "$prefix"
}

# The pkg-config file of the qpdf in PREFIX, linked with the libjpeg-turbo in
# JPEG and Debian's zlib for mingw-w64, whose static archive is copied beside
# libqpdf.a: where only archives are found, nothing is taken from a DLL.
leaftally_write_qpdf_pc() {
  local prefix=$1 jpeg=$2 version=$3
  mkdir -p "$prefix/lib/pkgconfig"
  cp -a "/usr/$LEAFTALLY_MINGW_HOST/lib/libz.a" "$prefix/lib/"
  cat >"$prefix/lib/pkgconfig/libqpdf.pc" <<PC
prefix=$prefix
Name: libqpdf
Description: PDF transformation library, static, for Windows
Version: ${version%%-*}
Cflags: -I\${prefix}/include -I$jpeg/include
Libs: -L\${prefix}/lib -L$jpeg/lib -lqpdf -ljpeg -lz -ladvapi32
PC
}

# libqpdf, static, with its own native crypto, zlib from Debian's mingw-w64
# package and the libjpeg-turbo above. Only the library is built, not qpdf's
# tools. The prefix gets a libqpdf.pc for the project's pkg-config look-up.
# Prints the prefix.
LEAFTALLY_QPDF_CONFIGURE=(-DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DUSE_IMPLICIT_CRYPTO=OFF
                          -DREQUIRE_CRYPTO_NATIVE=ON -DBUILD_DOC=OFF -DINSTALL_EXAMPLES=OFF)

leaftally_build_qpdf() {
  local jpeg=$1 cache version prefix work src
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version qpdf)
  prefix=$cache/qpdf-$version-$(leaftally_key "$("$LEAFTALLY_MINGW_HOST-g++-posix" -dumpfullversion)" "$jpeg" "${LEAFTALLY_QPDF_CONFIGURE[*]}")
  if [ -f "$prefix/.complete" ]; then
    leaftally_write_qpdf_pc "$prefix" "$jpeg" "$version"
    printf '%s\n' "$prefix"
    return 0
  fi
  echo "Building qpdf $version for Windows into $prefix (a few minutes, once)" >&2
  work=$(mktemp -d "$cache/qpdf-build.XXXXXX")
  src=$(leaftally_fetch_source qpdf "$work")
  # qpdf names Windows' advapi32 as "Advapi32", which a case-sensitive file
  # system does not find among mingw-w64's libraries.
  sed -i 's/CMAKE_REQUIRED_LIBRARIES Advapi32/CMAKE_REQUIRED_LIBRARIES advapi32/' "$src/CMakeLists.txt"
  rm -rf "$prefix"
  # pkg-config answers from the Windows libraries only, never with the build
  # machine's own zlib.
  PKG_CONFIG_LIBDIR="$jpeg/lib/pkgconfig:/usr/$LEAFTALLY_MINGW_HOST/lib/pkgconfig" PKG_CONFIG_PATH= \
    leaftally_cmake_dep "$src" "$work/build" libqpdf "${LEAFTALLY_QPDF_CONFIGURE[@]}" \
    -DCMAKE_PREFIX_PATH="$jpeg" ||
    { echo "qpdf build failed; its logs are in $work" >&2; return 1; }
  mkdir -p "$prefix/include" "$prefix/lib"
  cp -a "$src/include/qpdf" "$prefix/include/"
  cp -a "$work/build/libqpdf/libqpdf.a" "$prefix/lib/"
  touch "$prefix/.complete"
  rm -rf "$work"
  leaftally_write_qpdf_pc "$prefix" "$jpeg" "$version"
  printf '%s\n' "$prefix"
}

# expat, static, which reads the XML parts of the office packages. Only the
# library: no tools, examples, tests or documents, and no DTD support (the
# parts of those formats have no DTD, and the reader refuses one; Debian's
# patches also read XML_DTD as a number, which CMake's configuration leaves
# empty). Its own pkg-config file says XML_STATIC, which a static expat on
# Windows needs. Prints the prefix.
LEAFTALLY_EXPAT_CONFIGURE=(-DEXPAT_DTD=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF
                           -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
                           -DEXPAT_BUILD_FUZZERS=OFF)

leaftally_build_expat() {
  local cache version prefix work src library
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version expat)
  prefix=$cache/expat-$version-$(leaftally_key "$("$LEAFTALLY_MINGW_HOST-gcc-posix" -dumpfullversion)" "${LEAFTALLY_EXPAT_CONFIGURE[*]}")
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building expat $version for Windows into $prefix (once)" >&2
    work=$(mktemp -d "$cache/expat-build.XXXXXX")
    src=$(leaftally_fetch_source expat "$work")
    # The library's CMake project is the source's top, or its expat/ folder.
    [ -f "$src/CMakeLists.txt" ] || src=$src/expat
    rm -rf "$prefix"
    leaftally_cmake_dep "$src" "$work/build" expat -DCMAKE_INSTALL_PREFIX="$prefix" \
      "${LEAFTALLY_EXPAT_CONFIGURE[@]}" ||
      { echo "expat build failed; its logs are in $work" >&2; return 1; }
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp "$src/lib/expat.h" "$src/lib/expat_external.h" "$prefix/include/"
    library=$(find "$work/build" -name 'libexpat*.a' | head -n 1)
    [ -n "$library" ] || { echo "expat built no archive; its logs are in $work" >&2; return 1; }
    cp "$library" "$prefix/lib/libexpat.a"
    cat >"$prefix/lib/pkgconfig/expat.pc" <<PC
prefix=$prefix
Name: expat
Description: XML parser, static, for Windows
Version: ${version%%-*}
Cflags: -I\${prefix}/include -DXML_STATIC
Libs: -L\${prefix}/lib -lexpat
PC
    touch "$prefix/.complete"
    rm -rf "$work"
  fi
  printf '%s\n' "$prefix"
}

# minizip's reading half (unzip.c and ioapi.c of zlib's contrib/minizip,
# which Debian's libminizip is built from), static, over Debian's zlib for
# mingw-w64, with a pkg-config file of our own. Prints the prefix.
leaftally_build_minizip() {
  local cache version prefix work src cc minizip
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version zlib)
  cc=$LEAFTALLY_MINGW_HOST-gcc-posix
  prefix=$cache/minizip-$version-$(leaftally_key "$("$cc" -dumpfullversion)")
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building minizip $version for Windows into $prefix (once)" >&2
    work=$(mktemp -d "$cache/minizip-build.XXXXXX")
    src=$(leaftally_fetch_source zlib "$work")
    minizip=$src/contrib/minizip
    rm -rf "$prefix"
    mkdir -p "$prefix/include/minizip" "$prefix/lib/pkgconfig"
    (
      set -e
      cd "$work"
      for file in unzip ioapi; do
        "$cc" -O2 -c "$minizip/$file.c" -o "$file.o"
      done
      "$LEAFTALLY_MINGW_HOST-ar" rcs "$prefix/lib/libminizip.a" unzip.o ioapi.o
    ) >"$work/build.log" 2>&1 ||
      { tail -n 40 "$work/build.log" >&2; echo "minizip build failed; its logs are in $work" >&2; return 1; }
    cp "$minizip/unzip.h" "$minizip/ioapi.h" "$prefix/include/minizip/"
    cp -a "/usr/$LEAFTALLY_MINGW_HOST/lib/libz.a" "$prefix/lib/"
    cat >"$prefix/lib/pkgconfig/minizip.pc" <<PC
prefix=$prefix
Name: minizip
Description: ZIP reading (zlib's minizip), static, for Windows
Version: ${version%%-*}
Cflags: -I\${prefix}/include/minizip
Libs: -L\${prefix}/lib -lminizip -lz
PC
    touch "$prefix/.complete"
    rm -rf "$work"
  fi
  printf '%s\n' "$prefix"
}

# openjpeg, static, which decodes the JPEG 2000 images whose colour is read.
# Only the library: no codec tools, no JPIP, no third-party image libraries.
# Its own pkg-config file says OPJ_STATIC, which a static openjpeg on Windows
# needs. Prints the prefix.
LEAFTALLY_OPENJPEG_CONFIGURE=(-DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF
                              -DBUILD_JPIP=OFF -DBUILD_DOC=OFF -DBUILD_TESTING=OFF
                              -DBUILD_THIRDPARTY=OFF -DBUILD_PKGCONFIG_FILES=OFF)

leaftally_build_openjpeg() {
  local cache version prefix work src library
  cache=$(leaftally_deps_cache)
  mkdir -p "$cache"
  version=$(leaftally_source_version openjpeg2)
  prefix=$cache/openjpeg-$version-$(leaftally_key "$("$LEAFTALLY_MINGW_HOST-gcc-posix" -dumpfullversion)" "${LEAFTALLY_OPENJPEG_CONFIGURE[*]}")
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building openjpeg $version for Windows into $prefix (once)" >&2
    work=$(mktemp -d "$cache/openjpeg-build.XXXXXX")
    src=$(leaftally_fetch_source openjpeg2 "$work")
    rm -rf "$prefix"
    leaftally_cmake_dep "$src" "$work/build" openjp2 "${LEAFTALLY_OPENJPEG_CONFIGURE[@]}" ||
      { echo "openjpeg build failed; its logs are in $work" >&2; return 1; }
    mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
    cp "$src/src/lib/openjp2/openjpeg.h" "$src/src/lib/openjp2/opj_stdint.h" \
      "$work/build/src/lib/openjp2/opj_config.h" "$prefix/include/"
    library=$(find "$work/build" -name 'libopenjp2*.a' | head -n 1)
    [ -n "$library" ] || { echo "openjpeg built no archive; its logs are in $work" >&2; return 1; }
    cp "$library" "$prefix/lib/libopenjp2.a"
    cat >"$prefix/lib/pkgconfig/libopenjp2.pc" <<PC
prefix=$prefix
Name: openjp2
Description: JPEG 2000 codec, static, for Windows
Version: ${version%%-*}
Cflags: -I\${prefix}/include -DOPJ_STATIC
Libs: -L\${prefix}/lib -lopenjp2
PC
    touch "$prefix/.complete"
    rm -rf "$work"
  fi
  printf '%s\n' "$prefix"
}
