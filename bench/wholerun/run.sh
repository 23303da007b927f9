#!/usr/bin/env bash
# Whole runs, as a user waits for them: `pixtarel-batch INPUT STEP save=OUT`
# beside cv_run, a small OpenCV program that reads the same file with
# cv::imread, runs the closest OpenCV equivalent on one thread
# (cv::setNumThreads(1)) and writes the result with cv::imwrite. Every run is
# a freshly started process, start-up and exit included; ours and OpenCV's
# alternate, so that both meet the same load on the machine. Times are
# medians of RUNS runs (at least 5), peak memory is the maximum resident set
# size that /usr/bin/time -v reports (median too). The picture is a 4096 x
# 4096 24-bit bitmap of gradients with noise, written once; bytes per pixel
# are the peak above the same program's peak for the same step on a 1 x 1
# picture, divided by 4096 x 4096.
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
build=${1:-build/bench}
runs=${RUNS:-5}
[ "$runs" -ge 5 ] || { echo "run.sh: RUNS must be 5 or more" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "run.sh: needs /usr/bin/time (Debian package time)" >&2; exit 2; }
batch=$build/src/batch/pixtarel-batch
cvrun=$build/bench/wholerun/cv_run

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/wholerun/make_picture" "$work/big.bmp" 4096
"$build/bench/wholerun/make_picture" "$work/one.bmp" 1
pixels=$((4096 * 4096))

# name | pixtarel-batch step | cv_run op
ops=(
    "open+save||open"
    "mean|mean|mean"
    "median|median|median"
    "midpoint|midpoint|midpoint"
    "Prewitt|prewitt|prewitt"
    "equalize|equalize|equalize"
    "label|label|label"
    "zero order x2|zero-order=2|zero2"
    "first order x2|first-order=2|first2"
    "complement|complement|complement"
    "threshold|threshold=100|threshold"
)

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs one side once on one picture; prints "milliseconds peak-KiB".
once() {
    local side=$1 picture=$2 step=$3 op=$4 start end
    rm -f "$work/out.bmp"
    start=$(date +%s%N)
    if [ "$side" = ours ]; then
        # shellcheck disable=SC2086 # an empty step is no argument
        /usr/bin/time -v -o "$work/usage" "$batch" "$picture" $step "save=$work/out.bmp" > /dev/null 2> "$work/err" \
            || { cat "$work/err" >&2; exit 1; }
    else
        /usr/bin/time -v -o "$work/usage" "$cvrun" "$picture" "$op" "$work/out.bmp" > /dev/null 2> "$work/err" \
            || { cat "$work/err" >&2; exit 1; }
    fi
    end=$(date +%s%N)
    [ -s "$work/out.bmp" ] || { echo "run.sh: $side wrote nothing for '$step$op'" >&2; exit 1; }
    echo "$(((end - start) / 1000000)) $(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/usage")"
}

: > "$work/results"
for entry in "${ops[@]}"; do
    IFS='|' read -r name step op <<< "$entry"
    for side in ours cv; do : > "$work/$side.big"; : > "$work/$side.one"; done
    for ((i = 0; i < runs; ++i)); do
        for side in ours cv; do
            once "$side" "$work/big.bmp" "$step" "$op" >> "$work/$side.big"
            once "$side" "$work/one.bmp" "$step" "$op" >> "$work/$side.one"
        done
    done
    row="$name"
    for side in ours cv; do
        row+="|$(cut -d' ' -f1 "$work/$side.big" | median)|$(cut -d' ' -f2 "$work/$side.big" | median)"
        row+="|$(cut -d' ' -f2 "$work/$side.one" | median)"
    done
    echo "$row" >> "$work/results"
done

echo "Whole runs on a 4096 x 4096 24-bit bitmap, fresh process each (medians of $runs)"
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
