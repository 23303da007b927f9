#!/usr/bin/env bash
# Launch of the window with a 16384 x 16384 picture (2^28 pixels, a 1 GiB
# table), as a user waits for it: from starting `pixtarel FILE` until its
# window is mapped with the picture's name in its title (window_timer), beside
# a freshly started cv::imread of the same file (open_cv, start to exit) and
# the program's own reader alone in a fresh process (open_ours). For BMP and
# PNG (both written by cv::imwrite at its defaults). "First" is the first
# launch after the file was written, the file rewritten before each side's
# first; "next" are the repeated launches (medians of RUNS, alternating
# sides). The page cache is not dropped: that needs root. Needs an X display:
# $DISPLAY, or Xvfb and openbox started here.
#
#     bench/launch/run.sh [BUILD_DIR]     (default build/bench; RUNS=5 SIDE=16384)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build=${1:-build/bench}
runs=${RUNS:-5}
side=${SIDE:-16384}
app=$build/src/app/pixtarel
timer=$build/bench/launch/window_timer

work=$(mktemp -d)
export XDG_CONFIG_HOME=$work/config # keep the picture off the user's Open Recent
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=:77
    Xvfb "$DISPLAY" -screen 0 1600x1000x24 >/dev/null 2>&1 & pids+=($!)
    sleep 1
    openbox >/dev/null 2>&1 & pids+=($!)
    sleep 1
fi
# One launch of a side, its time in milliseconds (the last line: the
# programs without a window print their own load time first).
launch() { # SIDE FORMAT
    case $1 in
        window) "$timer" "big.$2" "$app" "$work/big.$2" ;;
        alone) "$timer" "" "$build/bench/open/open_ours" "$work/big.$2" 1 | tail -1 ;;
        imread) "$timer" "" "$build/bench/open/open_cv" "$work/big.$2" 1 | tail -1 ;;
    esac
}

sides=(window alone imread)
echo "Launch with a $side x $side picture, milliseconds (next: medians of $runs)"
printf '%-4s %-6s %9s %11s %9s %14s\n' "" "" window "Open alone" imread "window/imread"
for format in bmp png; do
    for s in "${sides[@]}"; do # each side's first launch right after the file is written
        "$build/bench/wholerun/make_picture" "$work/big.$format" "$side"
        launch "$s" "$format" > "$work/$s.first"
        : > "$work/$s.next"
    done
    for ((i = 0; i < runs; ++i)); do
        for s in "${sides[@]}"; do launch "$s" "$format" >> "$work/$s.next"; done
    done
    for when in first next; do
        w=$(median < "$work/window.$when")
        a=$(median < "$work/alone.$when")
        c=$(median < "$work/imread.$when")
        awk -v f="$format" -v n="$when" -v w="$w" -v a="$a" -v c="$c" \
            'BEGIN { printf "%-4s %-6s %9.0f %11.0f %9.0f %14.2f\n", f, n, w, a, c, w / c }'
    done
done
