#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the headless run need, when missing.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libqt6printsupport6
  libgl-dev libxkbcommon-dev libglib2.0-dev libfontconfig-dev libxcb1-dev libxcb-shape0-dev
  fonts-liberation fonts-urw-base35 fonts-dejavu-core
  xvfb xauth imagemagick
  fd-find
  openbox libxcb-xtest0-dev
  tint2 xfwm4 xfce4-panel dbus
  mate-panel dconf-service libglib2.0-bin
  strace
  debhelper dpkg-dev lintian appstream
  weston qt6-wayland xwayland
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
