#!/usr/bin/env bash
# Opens truncated and damaged copies of a picture in every format Qt reads
# here and of every bitmap variant, each under three differently filled
# heaps: each must be refused, or give the same pixels every time. A file
# cut inside its picture must be refused; one that lacks only its last byte
# (a trailer, a final newline, a last row's padding) may still open whole.
# Usage: check_damaged_files.sh PICTURE_DIGEST SAMPLE_DIR...
set -euo pipefail
digest=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for dir in "$@"; do
    for sample in "$dir"/*; do
        name=$(basename "$sample")
        size=$(stat -c %s "$sample")
        for part in 1 3 5 7 9; do # cut at tenths of the file
            head -c $((size * part / 10)) "$sample" >"$work/cut$part-$name"
        done
        head -c $((size - 1)) "$sample" >"$work/cutlast-$name"
        for at in 3 5 7; do # a run of damaged bytes in the data
            cp "$sample" "$work/bad$at-$name"
            printf '\xff\x00\x13\x37\xa5\x5a\xff\xd9' |
                dd of="$work/bad$at-$name" bs=1 seek=$((size * at / 10)) conv=notrunc status=none
        done
    done
done

runs=()
for fill in 0 17 170; do
    out="$work/run$fill.txt"
    MALLOC_PERTURB_=$fill ASAN_OPTIONS="${ASAN_OPTIONS:-}:malloc_fill_byte=$fill:max_malloc_fill_size=1073741824" \
        "$digest" "$work"/cut* "$work"/bad* >"$out" 2>"$work/err$fill.txt"
    if [ -s "$work/err$fill.txt" ]; then
        echo "standard error was not quiet:"
        cat "$work/err$fill.txt"
        exit 1
    fi
    runs+=("$out")
done
status=0
if ! diff "${runs[0]}" "${runs[1]}" || ! diff "${runs[0]}" "${runs[2]}"; then
    echo "the same file opened differently under different heaps"
    status=1
fi
if grep -E '/cut[^:]*: [0-9]+ x [0-9]+ ' "${runs[0]}" | grep -v '/cutlast-'; then
    echo "truncated files were opened"
    status=1
fi
echo "$(wc -l <"${runs[0]}") files, $(grep -c 'Cannot open' "${runs[0]}") refused"
exit $status
