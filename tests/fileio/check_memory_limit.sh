#!/usr/bin/env bash
# Opens a 16384 x 16384 picture (2^28 pixels, within the size limit) under
# address-space limits: where its table cannot be had (the PNG decoded into
# it, the bitmap reader's) it must be refused as a lack of memory, with
# nothing on standard error; with room for the table it opens. The same
# process must then open a small picture as before. A
# run-length bitmap whose data stops short must be refused as such, before
# the memory its header asks for. A 16-bit TIFF, which Qt would decode at 8
# bytes a pixel, must open in little more than its table.
# Usage: check_memory_limit.sh PICTURE_DIGEST MAKE_GREY_PNG SMALL_PICTURE MAKE_DEEP_TIFF
set -euo pipefail
digest=$1
make_png=$2
small=$3
make_tiff=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$make_png" "$work/big.png" 16384 16384

# A run-length bitmap that ends at once: every pixel skipped, the file 1 kB.
le32() {
    local v=$1
    printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))"
    printf "\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"
}
{
    printf 'BM'; le32 1080; le32 0; le32 1078
    le32 40; le32 16384; le32 16384; printf '\x01\x00\x08\x00'; le32 1; le32 2; le32 0; le32 0; le32 0; le32 0
    head -c 1024 /dev/zero
    printf '\x00\x01'
} >"$work/big-rle8.bmp"

expected_small=$("$digest" "$small")
status=0
runs=0
check() { # LIMIT_MB FILE...
    local limit=$1
    shift
    runs=$((runs + 1))
    local rc=0
    prlimit --as=$((limit * 1024 * 1024)) "$digest" "$@" "$small" >"$work/out" 2>"$work/err" || rc=$?
    local expected=""
    for file in "$@"; do
        expected+="$file: Cannot open \"$(basename "$file")\": there is not enough memory for the picture."$'\n'
    done
    expected+="$expected_small"
    if [ $rc -ne 0 ] || [ -s "$work/err" ] || [ "$(cat "$work/out")" != "$expected" ]; then
        echo "under ${limit} MB (status $rc):"
        cat "$work/out" "$work/err"
        status=1
    fi
}
check 250 "$work/big.png" "$work/big-rle8.bmp"  # Qt has no memory to decode into; the table fails at once
check 800 "$work/big.png" "$work/big-rle8.bmp"  # no memory for 32 bits a pixel
# Decoded straight into its table, the picture needs no more than the table
# and the decoder's rows: it opens where a whole decoded image and a copy of it did not.
runs=$((runs + 1))
out=$(prlimit --as=$((1700 * 1024 * 1024)) "$digest" "$work/big.png" 2>&1) || true
if [ "$out" != "$work/big.png: 16384 x 16384 $(echo "$out" | awk '{ print $NF }')" ]; then
    echo "under 1700 MB: $out"
    status=1
fi

# 16384 x 8192 16-bit RGB: a 512 MiB table, where Qt's image of it alone
# would take 1 GiB.
"$make_tiff" "$work/deep.tif" 16384 8192
runs=$((runs + 1))
out=$(prlimit --as=$((1200 * 1024 * 1024)) "$digest" "$work/deep.tif" 2>&1) || true
if [ "$out" != "$work/deep.tif: 16384 x 8192 $(echo "$out" | awk '{ print $NF }')" ]; then
    echo "16-bit TIFF under 1200 MB: $out"
    status=1
fi

# 82 bytes of runs claiming 65536 x 8192 pixels (2 GiB), stopping short of
# their end mark: refused as what they are, without the picture's memory.
{
    printf 'BM'; le32 82; le32 0; le32 58
    le32 40; le32 65536; le32 8192; printf '\x01\x00\x08\x00'; le32 1; le32 24; le32 0; le32 0; le32 1; le32 0
    printf '\x10\x20\x30\x00'
    for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do printf '\xff\x00'; done
} >"$work/short-rle8.bmp"
runs=$((runs + 1))
out=$(prlimit --as=$((100 * 1024 * 1024)) "$digest" "$work/short-rle8.bmp" 2>&1) || true
if [ "$out" != "$work/short-rle8.bmp: Cannot open \"short-rle8.bmp\": the file ends before its picture does." ]; then
    echo "short run-length data under 100 MB: $out"
    status=1
fi
echo "$runs limits: each picture refused as a lack of memory or as short, or opened, the small one opened after"
exit $status
