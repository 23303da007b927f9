#!/usr/bin/env bash
# Builds Pixtarel (optimised) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh app
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPIXTAREL_BUILD_TESTS=OFF
cmake --build build/release
exec build/release/src/app/pixtarel "$@"
