#!/usr/bin/env bash
# Installs everything new-zalvern needs on a Debian 12 machine, idempotently.
#  - compilers, libraries and test tools from Debian's packages (apt-get)
#  - the compiler cache of the builds in ~/.cache/new-zalvern/ccache
#  - SDL 3 and Dear ImGui, which Debian 12 does not package, from Debian's own
#    source packages of later releases, into a cache folder outside the checkout.
# Prints, on its last line, the dependency prefix to hand to CMake.
set -euo pipefail

say() { echo "setup: $*" >&2; }

cache_root="${ZALVERN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/new-zalvern/deps}"
mkdir -p "$cache_root"

packages=(
  build-essential cmake ninja-build pkg-config ccache clang
  libspdlog-dev libfmt-dev libstb-dev libgtest-dev libgmock-dev libbenchmark-dev
  lua5.4 liblz4-dev
  glslc glslang-tools spirv-cross
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers xvfb xauth
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev
  libxfixes-dev libxkbcommon-dev libxtst-dev
  libasound2-dev libpulse-dev libdbus-1-dev libudev-dev
  xz-utils dpkg-dev
  ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  say "installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  say "Debian packages present"
fi

# A private apt configuration that only knows the source suites we need, so the
# system's own sources and package lists stay untouched.
apt_dir="$cache_root/apt"
apt_opts=(-o "Dir::Etc::sourcelist=$apt_dir/sources.list"
          -o "Dir::Etc::sourceparts=$apt_dir/parts"
          -o "Dir::State::Lists=$apt_dir/lists"
          -o "Dir::Cache=$apt_dir/cache")
apt_ready=0
private_apt() {
  if ((apt_ready)); then return 0; fi
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat > "$apt_dir/sources.list" <<SRC
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian trixie main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian sid main
SRC
  say "reading the source lists of Debian trixie and sid"
  apt-get "${apt_opts[@]}" update -qq >&2 || { say "error: cannot read Debian's source lists"; exit 1; }
  apt_ready=1
}

# fetch_source PACKAGE DEST: downloads and unpacks the newest version that can
# be fetched; prints the version.
fetch_source() {
  local pkg=$1 dest=$2 work versions v
  private_apt
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" 2>/dev/null | sed -n 's/^Version: //p' | sort -rV | uniq)
  [ -n "$versions" ] || { say "error: Debian offers no source package $pkg"; exit 1; }
  work=$(mktemp -d)
  for v in $versions; do
    say "fetching $pkg $v"
    if (cd "$work" && apt-get "${apt_opts[@]}" source -qq --download-only "$pkg=$v" >&2 2>/dev/null); then
      (cd "$work" && dpkg-source --no-check -x ./*.dsc src >/dev/null 2>&1) || { rm -rf "$work"/*; continue; }
      rm -rf "$dest"; mv "$work/src" "$dest"; rm -rf "$work"
      echo "$v"; return 0
    fi
    say "$pkg $v could not be fetched, trying an older one"
    rm -rf "${work:?}"/*
  done
  rm -rf "$work"
  say "error: no version of $pkg could be fetched"; exit 1
}

# The compiler cache of the project's builds (CMake uses it when ccache is
# installed and this folder exists). A cached object is used only when the
# compiler, its flags and every input match, so it never changes a result.
ccache_dir="${ZALVERN_CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/new-zalvern/ccache}"
if [ ! -f "$ccache_dir/ccache.conf" ]; then
  mkdir -p "$ccache_dir"
  # The test programs and benchmarks include precompiled headers: ccache
  # caches such units only with these two relaxations (the header's own
  # contents are still checked).
  cat > "$ccache_dir/ccache.conf" <<CONF
max_size = 5G
sloppiness = pch_defines,time_macros
CONF
  say "compiler cache set up in $ccache_dir"
fi

prefix="$cache_root/prefix"
mkdir -p "$prefix"

# SDL 3: use the system's when it has one.
if pkg-config --exists sdl3 2>/dev/null; then
  say "SDL 3 found on the system ($(pkg-config --modversion sdl3))"
elif [ -f "$prefix/.sdl3-done" ]; then
  say "SDL 3 $(cat "$prefix/.sdl3-done") already built"
else
  src="$cache_root/sdl3-src"
  ver=$(fetch_source libsdl3 "$src")
  say "building SDL $ver"
  cmake -S "$src" -B "$cache_root/sdl3-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF \
    -DSDL_TEST_LIBRARY=OFF -DSDL_EXAMPLES=OFF -DSDL_WAYLAND=OFF -DSDL_INSTALL_DOCS=OFF >&2
  cmake --build "$cache_root/sdl3-build" -j "${ZALVERN_JOBS:-$(nproc)}" >&2
  cmake --install "$cache_root/sdl3-build" >&2
  echo "$ver" > "$prefix/.sdl3-done"
fi

# Dear ImGui: the sources are compiled by the project itself (with its SDL 3
# platform backend and SDL GPU renderer backend); here they are only fetched.
if [ -f "$prefix/imgui/.done" ]; then
  say "Dear ImGui $(cat "$prefix/imgui/.done") already fetched"
else
  ver=$(fetch_source imgui "$cache_root/imgui-src")
  [ -f "$cache_root/imgui-src/backends/imgui_impl_sdlgpu3.cpp" ] || { say "error: imgui $ver has no SDL GPU backend"; exit 1; }
  rm -rf "$prefix/imgui"; mkdir -p "$prefix/imgui/backends"
  cp "$cache_root/imgui-src"/*.cpp "$cache_root/imgui-src"/*.h "$prefix/imgui/"
  cp "$cache_root/imgui-src"/backends/imgui_impl_sdl3.* "$cache_root/imgui-src"/backends/imgui_impl_sdlgpu3* "$prefix/imgui/backends/"
  echo "$ver" > "$prefix/imgui/.done"
  say "Dear ImGui $ver ready"
fi

echo "$prefix"
