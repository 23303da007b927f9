#!/usr/bin/env bash
# Whole runs, as a user waits for them: `pixtarel-batch INPUT STEP save=OUT`
# beside cv_run, a small OpenCV program that reads the same file with
# cv::imread, runs the closest OpenCV equivalent on one thread
# (cv::setNumThreads(1)) and writes the result with cv::imwrite. Every run is
# a freshly started process, start-up and exit included; ours and OpenCV's
# alternate, so that both meet the same load on the machine. Times are
# medians of RUNS runs (at least 5), peak memory is the maximum resident set
# size that /usr/bin/time -v reports (median too). The picture is a 4096 x
# 4096 24-bit bitmap of gradients with noise, written once, and the same
# picture as PNG and JPEG (written by cv::imwrite at its defaults); bytes per
# pixel are the peak above the same program's peak for the same step on a
# 1 x 1 picture of the same format, divided by 4096 x 4096. Each side writes
# PNG at its own default level; the sizes of both files are printed.
#
# The OpenCV equivalents, on the 3-channel BGR that imread gives:
#   open+save       imread, imwrite
#   mean            blur 3x3
#   median          medianBlur 3
#   midpoint        (erode + dilate) / 2 with a 3x3 square: addWeighted 0.5, 0.5
#   Prewitt         filter2D with both Prewitt kernels, magnitude
#   equalize        equalizeHist on each channel (split, merge)
#   label           cvtColor to grey, threshold at 127, connectedComponents
#                   (4-connected), each region painted from a small palette;
#                   ours labels the regions of equal colour of the picture as
#                   loaded, a harder task on a noisy picture
#   zero order x2   resize INTER_NEAREST to 2 x (side + 1) - 1
#   first order x2  resize INTER_LINEAR to the same size
#   complement      bitwise_not
#   threshold       cvtColor to grey and threshold at 100 (OpenCV writes the
#                   one-channel result, ours a 24-bit picture)
#
#     bench/wholerun/run.sh [BUILD_DIR]     (default build/bench; RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/lib.sh
build=${1:-build/bench}
runs=${RUNS:-5}
check_runs_and_time run.sh
batch=$build/src/batch/pixtarel-batch
cvrun=$build/bench/wholerun/cv_run

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for format in bmp png jpg; do
    "$build/bench/wholerun/make_picture" "$work/big.$format" 4096
    "$build/bench/wholerun/make_picture" "$work/one.$format" 1
done
pixels=$((4096 * 4096))

# name | input format | pixtarel-batch step | cv_run op | output format
ops=(
    "open+save|bmp||open|bmp"
    "mean|bmp|mean|mean|bmp"
    "median|bmp|median|median|bmp"
    "midpoint|bmp|midpoint|midpoint|bmp"
    "Prewitt|bmp|prewitt|prewitt|bmp"
    "equalize|bmp|equalize|equalize|bmp"
    "label|bmp|label|label|bmp"
    "zero order x2|bmp|zero-order=2|zero2|bmp"
    "first order x2|bmp|first-order=2|first2|bmp"
    "complement|bmp|complement|complement|bmp"
    "threshold|bmp|threshold=100|threshold|bmp"
    "PNG -> BMP|png||open|bmp"
    "JPEG -> BMP|jpg||open|bmp"
    "PNG, mean|png|mean|mean|bmp"
    "JPEG, mean|jpg|mean|mean|bmp"
    "BMP -> PNG|bmp||open|png"
)

# Runs one side once on one picture; prints "milliseconds peak-KiB bytes-written".
once() {
    local side=$1 picture=$2 step=$3 op=$4 out=$work/out.$5 start end
    rm -f "$out"
    start=$(date +%s%N)
    if [ "$side" = ours ]; then
        # shellcheck disable=SC2086 # an empty step is no argument
        /usr/bin/time -v -o "$work/usage" "$batch" "$picture" $step "save=$out" > /dev/null 2> "$work/err" \
            || { cat "$work/err" >&2; exit 1; }
    else
        /usr/bin/time -v -o "$work/usage" "$cvrun" "$picture" "$op" "$out" > /dev/null 2> "$work/err" \
            || { cat "$work/err" >&2; exit 1; }
    fi
    end=$(date +%s%N)
    [ -s "$out" ] || { echo "run.sh: $side wrote nothing for '$step$op'" >&2; exit 1; }
    echo "$(((end - start) / 1000000)) $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/usage") $(stat -c %s "$out")"
}

: > "$work/results"
for entry in "${ops[@]}"; do
    IFS='|' read -r name input step op output <<< "$entry"
    for side in ours cv; do : > "$work/$side.big"; : > "$work/$side.one"; done
    for ((i = 0; i < runs; ++i)); do
        for side in ours cv; do
            once "$side" "$work/big.$input" "$step" "$op" "$output" >> "$work/$side.big"
            once "$side" "$work/one.$input" "$step" "$op" "$output" >> "$work/$side.one"
        done
    done
    row="$name"
    for side in ours cv; do
        row+="|$(cut -d' ' -f1 "$work/$side.big" | median)|$(cut -d' ' -f2 "$work/$side.big" | median)"
        row+="|$(cut -d' ' -f2 "$work/$side.one" | median)"
    done
    for side in ours cv; do row+="|$(cut -d' ' -f3 "$work/$side.big" | median)"; done
    echo "$row" >> "$work/results"
done

echo "Whole runs on a 4096 x 4096 picture (a 24-bit bitmap unless named), fresh process each (medians of $runs)"
echo
echo "Time, milliseconds"
awk -F'|' 'BEGIN { printf "%-16s %9s %9s %7s\n", "", "ours", "OpenCV", "ratio" }
           { printf "%-16s %9d %9d %7.2f\n", $1, $2, $5, $2 / $5 }' "$work/results"
echo
echo "Peak memory (maximum resident set size), MiB; bytes per pixel above the 1 x 1 run"
awk -F'|' -v px="$pixels" \
    'BEGIN { printf "%-16s %9s %9s %7s %10s %10s\n", "", "ours", "OpenCV", "ratio", "ours B/px", "OpenCV B/px" }
     { printf "%-16s %9.1f %9.1f %7.2f %10.1f %10.1f\n", $1, $3 / 1024, $6 / 1024, $3 / $6,
              ($3 - $4) * 1024 / px, ($6 - $7) * 1024 / px }' "$work/results"
echo
echo "Baselines, 1 x 1 picture, MiB, ours / OpenCV:"
awk -F'|' '{ printf "  %s %.1f / %.1f\n", $1, $4 / 1024, $7 / 1024 }' "$work/results"
echo
echo "Files written, bytes, ours / OpenCV (PNG at each side's default level):"
awk -F'|' '$1 ~ /PNG$/ { printf "  %s %d / %d (%.3f)\n", $1, $8, $9, $8 / $9 }' "$work/results"
