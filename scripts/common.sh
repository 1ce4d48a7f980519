# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/run, scripts/test and scripts/package: install what is
# missing, then build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BLANKIR_BUILD_DIR:-$ROOT/build}"

# Debian packages the build, the program and its tests need; a script that
# needs more names them in EXTRA_PACKAGES before sourcing this file.
PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  qt6-translations-l10n qt6-qpa-plugins
  fonts-liberation2 fonts-dejavu-core
  poppler-utils
  libcups2-dev cups-daemon cups-client
  libfontconfig-dev
  libdeflate-dev libharfbuzz-dev
  qpdf
  default-jre-headless libpdfbox2-java libjaxb-api-java libactivation-java libcommons-logging-java
  desktop-file-utils shared-mime-info appstream
  clang-format git python3
  xvfb xdotool x11-xserver-utils
  dbus-daemon at-spi2-core python3-pyatspi
  orca openbox
  ${EXTRA_PACKAGES:-}
)
# What building the Debian package and checking it need besides
# (scripts/package, and the package test that scripts/test runs).
PACKAGING=(dpkg-dev debhelper lintian)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get -o DPkg::Lock::Timeout=300 update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
  fi
  cmake --build "$BUILD_DIR" --parallel "$(nproc)"
}
