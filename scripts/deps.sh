#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need, and any
# further packages given as arguments, skipping what is already installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source
    libasound2-dev libjack-jackd2-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev
    libxcursor-dev libxcomposite-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
    libflac-dev libvorbis-dev libogg-dev libopusfile-dev libfftw3-dev
    libgtest-dev googletest libbenchmark-dev libebur128-dev libopusenc-dev jackd2 libasound2-plugins
    xvfb xauth openbox wmctrl x11-utils libxtst-dev
    fonts-inter fonts-jetbrains-mono openssl ca-certificates
    clang-14 libclang-rt-14-dev libpng-dev libjpeg-dev
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
