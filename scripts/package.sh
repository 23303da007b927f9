#!/usr/bin/env bash
# Builds Pixtarel optimised and makes its Debian package,
# build/package/pixtarel_<version>_<architecture>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh app package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DPIXTAREL_BUILD_TESTS=OFF -DPIXTAREL_SANITIZE=OFF
cmake --build build/package
cd build/package
rm -f pixtarel_*.deb
cpack -G DEB
echo "Install it with: sudo apt install ./build/package/$(ls pixtarel_*.deb)"
