#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those installed already.
#   install-deps.sh          everything: building, running, the tests, benchmarks, fuzzing and
#                            packaging (what CI and scripts/run-tests.sh need)
#   install-deps.sh --run    only what building the environment and running it needs
set -euo pipefail

# Building and running: the compiler tool chain, Qt and QScintilla, the icons rendered at build
# time, the assembler the bundled compiler runs, opening documents and web addresses, the
# Python plug-in sample (and the window of its report), plug-in icons drawn as SVG, a
# fixed-width font for the editor.
run_packages=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-dev-tools libqscintilla2-qt6-dev libgl-dev
    librsvg2-bin gputils xdg-utils python3 python3-tk libqt6svg6 fonts-dejavu-core
)
# Testing, benchmarks, fuzzing and packaging on top.
test_packages=(
    git
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    xvfb xauth x11-apps imagemagick poppler-utils
    gpsim
    # tests that need a second user create throw-away users (useradd, userdel)
    passwd
    # installing and packaging: the desktop, file-type and software-centre files checked, the
    # Debian package built and checked
    desktop-file-utils appstream shared-mime-info libglib2.0-bin groff-base dpkg-dev lintian
)

case "${1:-}" in
"") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
--run) packages=("${run_packages[@]}") ;;
*)
    echo "usage: $0 [--run]" >&2
    exit 2
    ;;
esac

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
