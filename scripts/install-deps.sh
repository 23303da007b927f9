#!/usr/bin/env bash
# Installs what Pixtarel needs on Debian: `app` to build and run it,
# `test` for the tests as well, `bench` for the benchmarks, `package` to build
# the Debian package, `fuzz` for clang and libFuzzer.
set -euo pipefail

packages=(cmake ninja-build g++ qt6-base-dev libgl-dev libhwy-dev libtbb-dev fonts-noto-cjk
          qt6-image-formats-plugins zlib1g-dev libpng-dev libtiff-dev libwebp-dev pkg-config)
for need in "$@"; do
    case "$need" in
        app) ;;
        test) packages+=(libgtest-dev xvfb xauth xdotool imagemagick libmagickcore-6.q16-6-extra
                         desktop-file-utils appstream groff-base dpkg-dev file lintian) ;;
        bench) packages+=(libbenchmark-dev libopencv-dev time libx11-dev xvfb openbox
                          libvips-tools imagemagick) ;;
        package) packages+=(dpkg-dev file) ;;
        fuzz) packages+=(clang libclang-rt-14-dev) ;;
        *) echo "install-deps.sh: unknown set '$need' (app, test, bench, package, fuzz)" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
