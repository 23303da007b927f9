#!/usr/bin/env bash
# Every file includes only from its own layer and those below it, and the
# core (pixel tables and operations) stays free of Qt.
set -u
src=${1:?usage: check_layers.sh SRC_DIR}
cd "$src" || exit 2

allowed() {
    case "$1" in
        core) echo "core" ;;
        ops) echo "core ops" ;;
        fileio) echo "core fileio" ;;
        document) echo "core ops document" ;;
        platform) echo "platform" ;;
        shell) echo "core ops fileio document platform shell" ;;
        app) echo "core ops fileio document platform shell app" ;;
        batch) echo "core ops fileio document batch" ;;
    esac
}

status=0
for file in $(find . -name '*.h' -o -name '*.cpp' | sort); do
    layer=${file#./}
    layer=${layer%%/*}
    ok=$(allowed "$layer")
    if [ -z "$ok" ]; then
        echo "$file: in no known layer"; status=1; continue
    fi
    while IFS= read -r included; do
        top=${included%%/*}
        if [ "$top" = "$included" ] || [[ " $ok " != *" $top "* ]]; then
            echo "$file includes \"$included\", outside the layers it may use ($ok)"; status=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
    # The document is Qt Core at most; only the form's own files see the form.
    if [ "$layer" = document ] && grep -q '^#include <Q\(Widget\|Gui\|Image\|Pixmap\|Painter\|Application\|Action\|Menu\|Key\)' "$file"; then
        echo "$file includes more of Qt than Qt Core"; status=1
    fi
    if [ "$layer" = shell ] && grep -q '^#include "shell/Unit1.h"' "$file" \
        && ! grep -q '^[a-zA-Z].* TForm1::' "$file"; then
        echo "$file includes the form but is none of the form's own files"; status=1
    fi
    if [ "$layer" = core ] || [ "$layer" = ops ]; then
        if grep -q '^#include <Q' "$file"; then
            echo "$file includes Qt, which the core does not use"; status=1
        fi
    fi
done
exit $status
