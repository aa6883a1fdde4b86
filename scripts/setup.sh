#!/usr/bin/env bash
# Installs everything the build, the tests and the Windows leg need, from
# Debian's packages by name. Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ ccache pkg-config
    qt6-base-dev qt6-base-private-dev qt6-webengine-dev qt6-multimedia-dev qt6-tools-dev qt6-translations-l10n
    libcurl4-openssl-dev libtomlplusplus-dev libsodium-dev libyaml-cpp-dev
    libcpp-httplib-dev libssl-dev python3-pyftpdlib openssl curl
    xvfb xauth xdg-utils libgl1-mesa-dri fonts-noto-cjk
    openbox xdotool libx11-dev libxtst-dev dbus-daemon at-spi2-core python3-pyatspi
    g++-mingw-w64-x86-64 wine wine64 fonts-wine locales googletest
    librsvg2-bin dpkg-dev fakeroot file desktop-file-utils appstream lintian clang-format
    clang libclang-rt-14-dev
    nsis zip unzip imagemagick wixl
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The Windows leg needs a Chinese locale so that code page 936 is Wine's ANSI code page.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
    $SUDO localedef -i zh_CN -f UTF-8 zh_CN.UTF-8 || echo "setup: could not make the zh_CN.UTF-8 locale" >&2
fi
