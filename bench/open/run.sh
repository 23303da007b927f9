#!/usr/bin/env bash
# First and repeated Open of a 4096 x 4096 24-bit bitmap: the program's own
# reader (pixtarel::loadPicture, what File, Open reads with; open_ours) beside
# cv::imread (open_cv), as it comes (3-channel BGR) and widened to the 4-byte
# pixels ours holds. Each run is a freshly started process that loads the file
# LOADS times and times each load: the first is the first Open of a fresh
# process, the third and later are repeated Opens (the second is left out, as
# a warm-up). Ours and OpenCV's runs alternate, so that both meet the same
# load on the machine; the file is in the page cache for all of them. Ours
# keeps its last tables' blocks for the next ones, as the window does;
# OpenCV's side keeps freed pictures in its heap.
# Medians over RUNS processes (repeated: over all their third and later
# loads); ratios are ours / OpenCV.
#
#     bench/open/run.sh [BUILD_DIR]       (default build/bench; RUNS=7 LOADS=6)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build=${1:-build/bench}
runs=${RUNS:-7}
loads=${LOADS:-6}
[ "$loads" -ge 3 ] || { echo "run.sh: LOADS must be 3 or more" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
picture=$work/picture.bmp
"$build/bench/wholerun/make_picture" "$picture" 4096

sides=(ours cv cvx)
for side in "${sides[@]}"; do : > "$work/$side.first"; : > "$work/$side.later"; done
for ((i = 0; i < runs; ++i)); do
    for side in "${sides[@]}"; do
        case $side in
            ours) "$build/bench/open/open_ours" "$picture" "$loads" > "$work/times" ;;
            cv) "$build/bench/open/open_cv" "$picture" "$loads" > "$work/times" ;;
            cvx) "$build/bench/open/open_cv" "$picture" "$loads" bgrx > "$work/times" ;;
        esac
        sed -n 1p "$work/times" >> "$work/$side.first"
        sed -n '3,$p' "$work/times" >> "$work/$side.later"
    done
done

echo "Open of a 4096 x 4096 24-bit bitmap, milliseconds (medians of $runs fresh processes)"
printf '%-26s %9s %9s %7s %13s %7s\n' "" ours imread ratio "imread+BGRA" ratio
for when in first later; do
    o=$(median < "$work/ours.$when")
    c=$(median < "$work/cv.$when")
    x=$(median < "$work/cvx.$when")
    label=$([ "$when" = first ] && echo "first Open, fresh process" || echo "repeated (3rd and later)")
    awk -v l="$label" -v o="$o" -v c="$c" -v x="$x" \
        'BEGIN { printf "%-26s %9.1f %9.1f %7.2f %13.1f %7.2f\n", l, o, c, o / c, x, o / x }'
done
