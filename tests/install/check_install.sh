#!/usr/bin/env bash
# Installs a built tree into a scratch root and checks what a desktop reads
# from it: the menu entry, the software centre's description, the icons, the
# manual pages, the copyright file and the changelog. Then builds the Debian
# package and checks that it holds the same files, that the programs it holds
# run and that Debian's package checker finds no fault in it.
# Usage: check_install.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR
set -uo pipefail
src=${1:?usage: check_install.sh SOURCE_DIR BUILD_DIR SCRATCH_DIR}
build=${2:?}
scratch=${3:?}
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
app_id=io.github.pixtarel.Pixtarel
sizes=(16 22 24 32 48 64 128 256)

status=0
fail() { echo "FAIL: $*" >&2; status=1; }

rm -rf "$scratch" && mkdir -p "$scratch" || exit 2
root=$scratch/root
if ! DESTDIR=$root "$cmake" --install "$build" --prefix /usr >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
usr=$root/usr

# --- Everything a desktop looks for is in place ---------------------------
desktop=$usr/share/applications/$app_id.desktop
metainfo=$usr/share/metainfo/$app_id.metainfo.xml
expected=(bin/pixtarel bin/pixtarel-batch
          share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
          share/icons/hicolor/scalable/apps/pixtarel.svg
          share/man/man1/pixtarel.1.gz share/man/man1/pixtarel-batch.1.gz
          share/doc/pixtarel/copyright share/doc/pixtarel/changelog.gz)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/pixtarel.png")
done
for file in "${expected[@]}"; do
    [ -f "$usr/$file" ] || fail "not installed: /usr/$file"
done
for program in pixtarel pixtarel-batch; do
    [ -x "$usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
[ $status -eq 0 ] || exit 1

# --- Icons: each PNG has its folder's size and is a render of the SVG ----
png_size() { # width x height from the PNG header
    od -An -tu1 -j16 -N8 "$1" | awk '{ print ($1*2^24 + $2*2^16 + $3*2^8 + $4) "x" ($5*2^24 + $6*2^16 + $7*2^8 + $8) }'
}
for size in "${sizes[@]}"; do
    png=$usr/share/icons/hicolor/${size}x${size}/apps/pixtarel.png
    got=$(png_size "$png")
    [ "$got" = "${size}x${size}" ] || fail "${size}x${size}/apps/pixtarel.png is $got pixels"
    # The same drawing as the SVG, so that an edited SVG cannot ship beside
    # stale PNGs. Rendered as render-icons.sh does; the tolerance (slightly
    # different colours, as many pixels as a side is long) allows for another
    # renderer version smoothing the edges its own way, while one cell of a
    # grid changed still shows at the larger sizes.
    fresh=$scratch/render-$size.png
    if convert -background none -density $((3 * size)) "$src/data/icons/pixtarel.svg" "PNG32:$fresh" 2>"$scratch/render.log"; then
        differing=$(compare -metric AE -fuzz 10% "$fresh" "$png" null: 2>&1)
        [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le "$size" ] ||
            fail "${size}x${size} icon is not a render of pixtarel.svg ($differing pixels differ; run data/icons/render-icons.sh)"
    else
        cat "$scratch/render.log" >&2
        fail "cannot render pixtarel.svg (ImageMagick needs its SVG coder)"
    fi
done
cmp -s "$src/resources/pixtarel.png" "$usr/share/icons/hicolor/256x256/apps/pixtarel.png" ||
    fail "the window's icon resources/pixtarel.png is not the 256 px render"

# --- Desktop entry --------------------------------------------------------
# Hints are allowed: the entry is meant to appear under both Graphics and
# Education.
report=$(desktop-file-validate "$desktop" 2>&1)
if grep -Eq '(error|warning):' <<<"$report"; then
    echo "$report" >&2
    fail "desktop-file-validate"
fi
entry() { sed -n "s/^$1=//p" "$desktop"; }
exec_program=$(entry Exec | cut -d' ' -f1)
[ -x "$usr/bin/$exec_program" ] || fail "Exec names '$exec_program', which is not installed in /usr/bin"
[ "$(entry Exec)" = "$exec_program %f" ] || fail "Exec does not pass the file: $(entry Exec)"
icon=$(entry Icon)
for size in "${sizes[@]}"; do
    [ -f "$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] || fail "Icon '$icon' has no ${size}x${size} PNG"
done
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon '$icon' has no scalable SVG"
for type in image/bmp image/png image/jpeg image/gif image/vnd.microsoft.icon image/x-portable-pixmap \
            image/x-portable-graymap image/x-portable-bitmap image/x-xpixmap image/x-xbitmap; do
    [[ ";$(entry MimeType)" == *";$type;"* ]] || fail "MimeType lacks $type"
done

# --- Software centre's description ----------------------------------------
if ! appstreamcli validate --no-net --strict "$metainfo" >"$scratch/appstream.log" 2>&1; then
    cat "$scratch/appstream.log" >&2
    fail "appstreamcli validate"
fi
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ "$launchable" = "$app_id.desktop" ] || fail "metainfo launches '$launchable', not the installed $app_id.desktop"
version=$("$usr/bin/pixtarel-batch" --version | sed -n 's/^pixtarel-batch //p')
[ -n "$version" ] || fail "pixtarel-batch --version printed no version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"

# --- Manual pages -----------------------------------------------------------
for page in pixtarel pixtarel-batch; do
    warnings=$(zcat "$usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1 has formatting warnings: $warnings"
    zcat "$usr/share/man/man1/$page.1.gz" | grep -q "^\.TH $(tr a-z A-Z <<<"$page") 1 .*\"Pixtarel $version\"" ||
        fail "$page.1 does not name Pixtarel $version"
done
# Every step that --help lists is documented.
steps=$("$usr/bin/pixtarel-batch" --help | sed -n 's/^  \([a-z][a-z-]*\)\(=[A-Z]*\)\{0,1\}  .*/\1/p')
[ -n "$steps" ] || fail "found no steps in pixtarel-batch --help"
batch_page=$(zcat "$usr/share/man/man1/pixtarel-batch.1.gz")
for step in $steps; do
    grep -Eq "^\.BI? $step(=| |$)" <<<"$batch_page" || fail "pixtarel-batch.1 does not document the step '$step'"
done

# --- Copyright and changelog -------------------------------------------------
# The copyright file restates LICENSE: the same holder and, indented as
# Debian's format wants it, the same text.
copyright=$usr/share/doc/pixtarel/copyright
holder=$(sed -n 's/^Copyright (c) //p' "$src/LICENSE")
[ -n "$holder" ] && grep -qxF "Copyright: $holder" "$copyright" ||
    fail "the copyright file does not name LICENSE's holder '$holder'"
if ! diff -u <(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE") \
             <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ \.$//; s/^ //') \
             >"$scratch/licence.diff"; then
    cat "$scratch/licence.diff" >&2
    fail "the copyright file's licence text is not LICENSE's (- LICENSE, + copyright)"
fi
# The changelog's entry is this version, dated as the metainfo dates its release.
zcat "$usr/share/doc/pixtarel/changelog.gz" >"$scratch/changelog"
changelog() { dpkg-parsechangelog -l "$scratch/changelog" -S "$1"; }
[ "$(changelog Version)" = "$version" ] || fail "changelog's version is '$(changelog Version)', not $version"
released=$(sed -n "s/.*<release version=\"$version\" date=\"\([0-9-]*\)\".*/\1/p" "$metainfo")
[ "$(date -u -d "$(changelog Date)" +%F)" = "$released" ] ||
    fail "changelog is dated '$(changelog Date)', the metainfo's release $released"

# --- Debian package -----------------------------------------------------------
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    echo "FAIL: cpack" >&2
    exit 1
fi
debs=("$scratch"/package/pixtarel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made no single pixtarel_*.deb" >&2; exit 1; }
deb=${debs[0]}

# The package holds exactly what the install put in place.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort >"$scratch/packaged.txt"
(cd "$root" && find . ! -type d | sed 's/^\.//' | sort) >"$scratch/installed.txt"
if ! diff -u "$scratch/installed.txt" "$scratch/packaged.txt" >"$scratch/listing.diff"; then
    cat "$scratch/listing.diff" >&2
    fail "the package's files differ from the installed ones (- installed, + packaged)"
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pixtarel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = graphics ] || fail "Section is '$(field Section)'"
[[ "$(field Depends)" == *libqt6widgets6* ]] || fail "Depends lacks Qt Widgets: $(field Depends)"
[[ "$(field Recommends)" == *fonts-noto-cjk* ]] || fail "Recommends lacks fonts-noto-cjk: $(field Recommends)"
# One contact everywhere: the maintainer signs the changelog, and the metainfo
# names the same developers and address.
maintainer=$(field Maintainer)
developer=$(sed -n 's|.*<developer_name>\(.*\)</developer_name>.*|\1|p' "$metainfo")
contact=$(sed -n 's|.*<update_contact>\(.*\)</update_contact>.*|\1|p' "$metainfo")
[ "$maintainer" = "$developer <$contact>" ] || fail "Maintainer '$maintainer' is not the metainfo's '$developer <$contact>'"
[ "$(changelog Maintainer)" = "$maintainer" ] || fail "changelog is signed '$(changelog Maintainer)', not by the Maintainer"
[ "$(sed -n 's/^Upstream-Contact: //p' "$copyright")" = "$maintainer" ] || fail "copyright file's Upstream-Contact is not the Maintainer"

# The packaged programs run from where the package puts them.
extracted=$scratch/extracted
dpkg -x "$deb" "$extracted" || fail "dpkg -x"
batch=$extracted/usr/bin/pixtarel-batch
[ "$("$batch" --version)" = "pixtarel-batch $version" ] || fail "packaged pixtarel-batch --version: $("$batch" --version 2>&1)"
# A real step too: the packaged 16 px icon, complemented, saved as a bitmap.
if "$batch" "$extracted/usr/share/icons/hicolor/16x16/apps/pixtarel.png" complement save="$scratch/complement.bmp"; then
    [ "$(head -c 2 "$scratch/complement.bmp")" = BM ] || fail "packaged pixtarel-batch wrote no bitmap"
else
    fail "packaged pixtarel-batch could not complement a picture"
fi

# Debian's package checker: an error or a warning fails. None is left;
# `lintian -I --pedantic` adds only these notes, left as they are:
#   spelling-error-in-binary, typo-in-manual-page "gausian": the menu keeps the
#     classic caption "Add gausian noise", and the manual page quotes it;
#   spelling-error-in-binary "wTH": a fragment of compiled data, not a word;
#   binary-has-unneeded-section .comment: CPack strips as `strip` does, which
#     keeps the compiler's version note;
#   hardening-no-bindnow, hardening-no-fortify-functions: the build uses the
#     project's own flags, not dpkg-buildflags'.
if command -v lintian >/dev/null; then
    lintian "$deb" >"$scratch/lintian.log" 2>&1
    if grep -Eq '^[EW]: ' "$scratch/lintian.log"; then
        cat "$scratch/lintian.log" >&2
        fail "lintian reports errors or warnings"
    fi
else
    fail "lintian is not installed (scripts/install-deps.sh test installs it)"
fi

[ $status -eq 0 ] && echo "installed and packaged: ${#expected[@]} files, $(basename "$deb")"
exit $status
