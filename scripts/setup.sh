#!/usr/bin/env bash
# Installs everything Pellwick needs to build, run and test on Debian 12.
# Idempotent: packages already present are left alone; the pixel font is fetched once, at the
# version pinned below, and used only when its package has the pinned SHA-256.
#
#   scripts/setup.sh                 the Debian packages, then the pixel font into deps/
#   scripts/setup.sh --font-only [--font-tarball FILE] [--deps DIR]
#
# --font-only          only the pixel font, no Debian packages
# --font-tarball FILE  the font's npm package as a tarball already at hand, instead of fetching it
# --deps DIR           where the font goes (default: deps/ of this checkout)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The pixel font (Silkscreen, OFL) as npm serves it.
font_package="@expo-google-fonts/silkscreen"
font_version="0.4.2"
font_sha256="2c41576c0199f7b8e4545c455736fd507de08c11c4efb7c4ab55cc6f3269c6ae"

usage() { echo "usage: $0 [--font-only] [--font-tarball FILE] [--deps DIR]" >&2; exit 64; }
font_only=0
font_tarball=""
deps="$here/deps"
while [ "$#" -gt 0 ]; do
  case "$1" in
    --font-only) font_only=1; shift ;;
    --font-tarball | --deps)
      [ "$#" -ge 2 ] && [ -n "$2" ] || usage
      if [ "$1" = --deps ]; then deps="$2"; else font_tarball="$2"; fi
      shift 2 ;;
    *) usage ;;
  esac
done

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6
  libgl-dev libvulkan-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  procps dbus libxcb1-dev libxss-dev libx11-dev libx11-xcb-dev libxcb-screensaver0-dev libxcb-res0-dev
  fonts-nanum
  xvfb openbox xcompmgr tint2 dunst dbus-x11 x11-utils imagemagick
  xdotool x11-xserver-utils desktop-file-utils at-spi2-core
  htop bc
  clang libclang-rt-14-dev

)
# npm fetches the pixel font; a machine that already has Node.js keeps its own.
if ! command -v npm >/dev/null 2>&1; then packages+=(nodejs npm); fi
[ "$font_only" -eq 1 ] && packages=()

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The pixel font: a build input kept out of git, under deps/.
font_dir="$deps/silkscreen"
if [ ! -f "$font_dir/Silkscreen-Regular.ttf" ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  tarball=""
  if [ -n "$font_tarball" ]; then
    [ -f "$font_tarball" ] || { echo "setup: no font tarball at $font_tarball" >&2; exit 1; }
    tarball="$font_tarball"
  elif (cd "$tmp" && npm pack --silent "$font_package@$font_version" >/dev/null 2>&1); then
    tarball="$(find "$tmp" -maxdepth 1 -name '*.tgz' | head -n 1)"
  fi
  if [ -n "$tarball" ]; then
    actual="$(sha256sum "$tarball" | cut -d ' ' -f 1)"
    if [ "$actual" != "$font_sha256" ]; then
      echo "setup: the pixel font's package ($font_package $font_version, $tarball) has SHA-256 $actual," >&2
      echo "setup: not the pinned $font_sha256; it was not used. Fetch it again, or pin the new" >&2
      echo "setup: version and hash in scripts/setup.sh once you trust it." >&2
      exit 1
    fi
    tar -xzf "$tarball" -C "$tmp"
    ttf="$(find "$tmp/package" -name 'Silkscreen_400Regular.ttf' -o -name 'Silkscreen-Regular.ttf' | head -n 1)"
    if [ -n "$ttf" ]; then
      mkdir -p "$font_dir"
      cp "$ttf" "$font_dir/Silkscreen-Regular.ttf"
      for lic in "$tmp"/package/LICENSE* "$tmp"/package/OFL* "$tmp"/package/*/OFL*; do
        [ -f "$lic" ] && cp "$lic" "$font_dir/" || true
      done
    fi
  else
    echo "setup: could not fetch the pixel font; the system font will be used" >&2
  fi
fi
