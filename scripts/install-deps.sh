#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test. Safe to run again:
# packages that are installed already are skipped.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth x11-apps imagemagick poppler-utils fonts-dejavu-core
    gputils gpsim xdg-utils
    # tests that need a second user create throw-away users (useradd, userdel)
    passwd
    # plug-ins: the Python module and its sample, plug-in icons drawn as SVG
    python3 libqt6svg6
    # installing and packaging: icons rendered from their drawing, the desktop, file-type and
    # software-centre files checked, the Debian package built and checked
    librsvg2-bin desktop-file-utils appstream shared-mime-info libglib2.0-bin groff-base
    dpkg-dev lintian
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "All ${#packages[@]} packages are installed."
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
