#!/usr/bin/env bash
# Whole runs, as a user waits for them: `pixtarel-batch INPUT STEP save=OUT`
# beside three peers doing the same work from the command line: cv_run, a
# small OpenCV program that reads the file with cv::imread, runs the closest
# OpenCV equivalent on one thread (cv::setNumThreads(1)) and writes the result
# with cv::imwrite; libvips's `vips` (Debian's libvips-tools); and
# ImageMagick's `convert` (Debian's imagemagick, called as /usr/bin/convert so
# that no other `convert` earlier on the PATH is timed; CONVERT overrides).
# vips and convert run with their own defaults, as a user runs them: as many
# threads as cores, and ImageMagick's resource limits of Debian's policy.xml
# (256 MiB of memory for pixels; a larger picture is cached on disk).
#
# Every run is a freshly started process, start-up and exit included; the
# four sides alternate, so that all meet the same load on the machine. Wall
# time is measured around the process, CPU time (user + system, all threads
# and child processes) is what /usr/bin/time -v reports; peak memory is its
# maximum resident set size (of the largest process, where a peer needs
# several). All three are medians of RUNS runs (at least 5). The picture is a
# 4096 x 4096 24-bit bitmap of gradients with noise, written once, and the
# same picture as PNG and JPEG (written by cv::imwrite at its defaults); bytes
# per pixel are the peak above the same side's peak for the same step on a
# 3 x 3 picture of the same format (the smallest that vips's 3 x 3 rank
# filter takes), divided by 4096 x 4096. Each side writes PNG at its own
# default level; the sizes of the files are printed.
#
# The equivalents, on the 3-channel pictures each reads. OpenCV:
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
# vips 8.14 reads and writes BMP through ImageMagick's library (it has no
# bitmap codec of its own), so its BMP rows include that. A peer that needs
# several commands passes vips's own .v files between them:
#   open+save       copy
#   mean            conv with a 3x3 matrix of ones, scale 9, integer precision
#   median          rank 3 3 4
#   midpoint        rank 3 3 0 and rank 3 3 8, add, linear 0.5 to uchar
#   Prewitt         compass with the Prewitt row kernel 4 times by 90 degrees,
#                   summed, cast to uchar: |Gx| + |Gy|, not the length (no
#                   command of vips 8.14 gives the length of two pictures)
#   equalize        hist_equal (each band on its own)
#   label           labelregions (4-connected regions of equal colour, as
#                   ours), the labels cast to uchar
#   zero order x2   zoom 2 2 (2 x side, one row and column fewer)
#   first order x2  affine 2 0 0 2, bilinear, to 2 x (side + 1) - 1
#   complement      invert
#   threshold       colourspace b-w, relational_const more 100
# convert:
#   open+save       convert IN OUT
#   mean            -morphology Convolve Square:1, normalised
#   median          -statistic Median 3x3
#   midpoint        -morphology Erode and Dilate Square:1, -evaluate-sequence Mean
#   Prewitt         each Prewitt kernel and its opposite, the larger (|G|),
#                   squared, added, square root: the length
#   equalize        -channel RGB -equalize (each channel on its own)
#   label           none: -connected-components refuses this picture ("too
#                   many objects"), as it does the grey picture thresholded
#                   at mid grey that OpenCV labels (148,870 regions)
#   zero order x2   -sample to 2 x (side + 1) - 1
#   first order x2  -interpolate Bilinear -interpolative-resize to the same
#   complement      -negate
#   threshold       -colorspace Gray -threshold 100/255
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
export CONVERT=${CONVERT:-/usr/bin/convert}
command -v vips > /dev/null || { echo "run.sh: needs vips (Debian package libvips-tools)" >&2; exit 2; }
[ -x "$CONVERT" ] || { echo "run.sh: needs $CONVERT (Debian package imagemagick)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
big=4096 small=3
for format in bmp png jpg; do
    "$build/bench/wholerun/make_picture" "$work/big.$format" $big
    "$build/bench/wholerun/make_picture" "$work/small.$format" $small
done
pixels=$((big * big))
printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' > "$work/mean.mat"
printf '3 3 1 0\n-1 -1 -1\n0 0 0\n1 1 1\n' > "$work/prewitt.mat"
export WORK=$work

# name | input format | pixtarel-batch step | peer op | output format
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

# The peers' commands for each op, run by sh with IN, OUT, SIZE (the side of
# an enlargement) and T (a folder for files between commands) set. An op a
# peer has no equivalent for is left out, and its cells stay empty, as they
# do where a peer's command fails (its message is printed).
# shellcheck disable=SC2016,SC2034 # expanded by sh; read through a reference
declare -A vips_ops=(
    [open]='vips copy "$IN" "$OUT"'
    [mean]='vips conv "$IN" "$OUT" "$WORK/mean.mat" --precision integer'
    [median]='vips rank "$IN" "$OUT" 3 3 4'
    [midpoint]='vips rank "$IN" "$T/low.v" 3 3 0 && vips rank "$IN" "$T/high.v" 3 3 8 && \
                vips add "$T/low.v" "$T/high.v" "$T/sum.v" && vips linear "$T/sum.v" "$OUT" 0.5 0 --uchar'
    [prewitt]='vips compass "$IN" "$T/edges.v" "$WORK/prewitt.mat" --times 4 --angle d90 --combine sum \
                --precision integer && vips cast "$T/edges.v" "$OUT" uchar'
    [equalize]='vips hist_equal "$IN" "$OUT"'
    [label]='vips labelregions "$IN" "$T/labels.v" && vips cast "$T/labels.v" "$OUT" uchar'
    [zero2]='vips zoom "$IN" "$OUT" 2 2'
    [first2]='vips affine "$IN" "$OUT" "2 0 0 2" --interpolate bilinear --oarea "0 0 $SIZE $SIZE"'
    [complement]='vips invert "$IN" "$OUT"'
    [threshold]='vips colourspace "$IN" "$T/grey.v" b-w && vips relational_const "$T/grey.v" "$OUT" more 100'
)
# shellcheck disable=SC2016,SC2034
declare -A convert_ops=(
    [open]='"$CONVERT" "$IN" "$OUT"'
    [mean]='"$CONVERT" "$IN" -define convolve:scale=! -morphology Convolve Square:1 "$OUT"'
    [median]='"$CONVERT" "$IN" -statistic Median 3x3 "$OUT"'
    [midpoint]='"$CONVERT" "$IN" \( -clone 0 -morphology Erode Square:1 \) \( -clone 0 -morphology Dilate Square:1 \) \
                -delete 0 -evaluate-sequence Mean "$OUT"'
    [prewitt]='"$CONVERT" "$IN" -define morphology:compose=Lighten \
                \( -clone 0 -morphology Convolve "Prewitt:0;Prewitt:180" -evaluate Pow 2 \) \
                \( -clone 0 -morphology Convolve "Prewitt:90;Prewitt:270" -evaluate Pow 2 \) \
                -delete 0 -compose Plus -composite -evaluate Pow 0.5 "$OUT"'
    [equalize]='"$CONVERT" "$IN" -channel RGB -equalize "$OUT"'
    [zero2]='"$CONVERT" "$IN" -sample "${SIZE}x${SIZE}!" "$OUT"'
    [first2]='"$CONVERT" "$IN" -interpolate Bilinear -interpolative-resize "${SIZE}x${SIZE}!" "$OUT"'
    [complement]='"$CONVERT" "$IN" -negate "$OUT"'
    [threshold]='"$CONVERT" "$IN" -colorspace Gray -threshold 39.2157% "$OUT"'
)
sides=(ours cv vips convert)

# Runs one side once on one picture; prints "wall-ms cpu-ms peak-KiB
# bytes-written", or nothing where the side has no equivalent or a peer
# failed (then the file $side.failed stops its further runs of the op).
once() {
    local side=$1 picture=$2 side_px=$3 step=$4 op=$5 out=$work/out.$6 start end command
    rm -f "$out"
    rm -rf "$work/between" && mkdir "$work/between"
    case "$side" in
        ours) command=("$batch" "$picture")
              # shellcheck disable=SC2206 # an empty step is no argument
              command+=($step "save=$out") ;;
        cv) command=("$cvrun" "$picture" "$op" "$out") ;;
        vips | convert)
            local -n table=${side}_ops
            [ -n "${table[$op]:-}" ] || return 0
            command=(env IN="$picture" OUT="$out" SIZE=$((2 * (side_px + 1) - 1)) T="$work/between"
                     sh -c "${table[$op]}") ;;
    esac
    start=$(date +%s%N)
    if ! /usr/bin/time -v -o "$work/usage" "${command[@]}" > /dev/null 2> "$work/err" || ! [ -s "$out" ]; then
        echo "run.sh: $side failed on '$op' ($picture):" >&2
        grep -v '^Command exited' "$work/err" >&2 || true
        [ "$side" = vips ] || [ "$side" = convert ] || exit 1
        touch "$work/$side.failed"
        return 0
    fi
    end=$(date +%s%N)
    awk -F': ' -v wall=$(((end - start) / 1000000)) -v bytes="$(stat -c %s "$out")" '
        /User time/ { cpu += $2 } /System time/ { cpu += $2 } /Maximum resident set size/ { peak = $2 }
        END { printf "%d %d %d %d\n", wall, cpu * 1000 + 0.5, peak, bytes }' "$work/usage"
}

# One row of results: the name, then for each side wall|cpu|peak|baseline
# peak|bytes written, empty where the side has no equivalent.
: > "$work/results"
for entry in "${ops[@]}"; do
    IFS='|' read -r name input step op output <<< "$entry"
    for side in "${sides[@]}"; do : > "$work/$side.big"; : > "$work/$side.small"; rm -f "$work/$side.failed"; done
    for ((i = 0; i < runs; ++i)); do
        for side in "${sides[@]}"; do
            [ -e "$work/$side.failed" ] && continue
            once "$side" "$work/big.$input" $big "$step" "$op" "$output" >> "$work/$side.big"
            [ -e "$work/$side.failed" ] && continue
            once "$side" "$work/small.$input" $small "$step" "$op" "$output" >> "$work/$side.small"
        done
    done
    row="$name"
    for side in "${sides[@]}"; do
        if [ -s "$work/$side.big" ] && ! [ -e "$work/$side.failed" ]; then
            for field in 1 2 3; do row+="|$(cut -d' ' -f$field "$work/$side.big" | median)"; done
            row+="|$(cut -d' ' -f3 "$work/$side.small" | median)|$(cut -d' ' -f4 "$work/$side.big" | median)"
        else
            row+="|||||"
        fi
    done
    echo "$row" >> "$work/results"
done

# Side s's field f (1 wall, 2 CPU, 3 peak, 4 baseline, 5 bytes) is column 1 + 5 (s - 1) + f.
# shellcheck disable=SC2016 # awk's fields
functions='
    function at(s, f) { return $(1 + 5 * (s - 1) + f) }
    function cell(v, format) { return v == "" ? sprintf("%" width "s", "") : sprintf("%" width format, v) }
    function ratio(a, b) { return a == "" || b == "" || b == 0 ? sprintf("%7s", "") : sprintf("%7.2f", a / b) }
    BEGIN { FS = "|"; width = 9; printf "%-16s %9s %9s %9s %9s", "", "ours", "OpenCV", "vips", "convert" }'
report="$functions"'
    BEGIN { printf " %7s %7s %7s\n", "/OpenCV", "/vips", "/convert" }'
echo "Whole runs on a $big x $big picture (a 24-bit bitmap unless named), fresh process each (medians of $runs)"
echo "(the ratios are ours / the peer's)"
for what in "1 Wall time, milliseconds" "2 CPU time (user + system), milliseconds"; do
    echo
    echo "${what#* }"
    awk -v f="${what%% *}" "$report"'
        { printf "%-16s", $1; for (s = 1; s <= 4; ++s) printf " %s", cell(at(s, f), "d")
          for (s = 2; s <= 4; ++s) printf " %s", ratio(at(1, f), at(s, f)); print "" }' "$work/results"
done
echo
echo "Peak memory (maximum resident set size), MiB"
awk "$report"'
    { printf "%-16s", $1; for (s = 1; s <= 4; ++s) printf " %s", cell(at(s, 3) == "" ? "" : at(s, 3) / 1024, ".1f")
      for (s = 2; s <= 4; ++s) printf " %s", ratio(at(1, 3), at(s, 3)); print "" }' "$work/results"
echo
echo "Bytes per pixel above the $small x $small run"
awk -v px="$pixels" "$functions"'
    BEGIN { print "" }
    { printf "%-16s", $1
      for (s = 1; s <= 4; ++s) printf " %s", cell(at(s, 3) == "" ? "" : (at(s, 3) - at(s, 4)) * 1024 / px, ".1f")
      print "" }' "$work/results"
echo
echo "Baselines, $small x $small picture, MiB, ours / OpenCV / vips / convert:"
awk -F'|' '{ printf "  %s", $1; for (f = 5; f <= 20; f += 5) printf "%s%s", (f > 5 ? " /" : ""), ($f == "" ? " -" : sprintf(" %.1f", $f / 1024))
             print "" }' "$work/results"
echo
echo "Files written, bytes, ours / OpenCV / vips / convert (PNG at each side's default level):"
awk -F'|' '$1 ~ /PNG$/ { printf "  %s", $1; for (f = 6; f <= 21; f += 5) printf "%s %s", (f > 6 ? " /" : ""), ($f == "" ? "-" : $f)
                         print "" }' "$work/results"
