#!/usr/bin/env bash
# Open of a 4096 x 4096 GIF (written by make_gif): how long the load takes
# and the peak resident memory of a freshly started open_ours that loads it
# once, beside the same program loading a 1 x 1 GIF; bytes per pixel are the
# difference in peaks over 4096 x 4096. OpenCV's imread reads no GIF, so this
# one has no other side. Medians of RUNS processes (at least 5).
#
#     bench/open/gif.sh [BUILD_DIR]       (default build/bench; RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build=${1:-build/bench}
runs=${RUNS:-5}
check_runs_and_time gif.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/open/make_gif" "$work/big.gif" 4096
"$build/bench/open/make_gif" "$work/one.gif" 1

for picture in big one; do
    : > "$work/$picture.ms"
    : > "$work/$picture.kib"
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -v -o "$work/usage" "$build/bench/open/open_ours" "$work/$picture.gif" 1 >> "$work/$picture.ms"
        awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/usage" >> "$work/$picture.kib"
    done
done
ms=$(median < "$work/big.ms")
big=$(median < "$work/big.kib")
one=$(median < "$work/one.kib")
echo "Open of a 4096 x 4096 GIF ($(stat -c %s "$work/big.gif") bytes), medians of $runs fresh processes"
awk -v ms="$ms" -v big="$big" -v one="$one" 'BEGIN {
    printf "load %.1f ms, peak %.1f MB (%.1f MB for 1 x 1), %.2f bytes a pixel\n",
        ms, big / 1024, one / 1024, (big - one) * 1024 / (4096 * 4096) }'
