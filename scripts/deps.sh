#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the application need, or the
# packages named as arguments. Only packages that are missing are installed, so a second run
# is quick.
set -euo pipefail

DEFAULT_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format git lld
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-connectivity-dev qt6-svg-dev qt6-lottie-dev qt6-httpserver-dev
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml
  qml6-module-qtqml-workerscript qml6-module-qtqml-models qml6-module-qtquick-shapes
  qml6-module-qt-labs-lottieqt qml6-module-qtquick-dialogs qml6-module-qt-labs-platform
  qt6-qpa-plugins libgl-dev libxkbcommon-dev libfontconfig-dev
  libsqlite3-dev librtmidi-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-cantarell fonts-urw-base35 fonts-noto-color-emoji
  xvfb xauth iproute2 util-linux dbus
  ola
)
# The local cloud needs node and npm; a node that came from elsewhere is kept as it is.
if ! command -v node >/dev/null 2>&1; then
  DEFAULT_PACKAGES+=(nodejs npm)
fi
if (($#)); then PACKAGES=("$@"); else PACKAGES=("${DEFAULT_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
