#!/usr/bin/env bash
# Installs everything Pellwick needs to build, run and test on Debian 12.
# Idempotent: packages already present are left alone; the pixel font is fetched once.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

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
font_dir="$here/deps/silkscreen"
if [ ! -f "$font_dir/Silkscreen-Regular.ttf" ]; then
  tmp="$(mktemp -d)"
  if (cd "$tmp" && npm pack --silent @expo-google-fonts/silkscreen >/dev/null 2>&1); then
    tar -xzf "$tmp"/*.tgz -C "$tmp"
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
  rm -rf "$tmp"
fi
