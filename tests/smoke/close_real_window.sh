#!/usr/bin/env bash
# Starts the real program on a virtual X display with a picture named on its
# command line, checks that the picture is shown, starts a long command and
# cancels it with Escape, runs Complement and undoes it with Ctrl+Z, closes
# the program through File, Close with the mouse, and expects a clean exit
# with status 0 (nothing unsaved is left, so nothing is asked).
# Usage: close_real_window.sh PROGRAM [SCREENSHOT.png]
set -uo pipefail
program=$1
shot=${2:-}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

# A flat green picture: where the left view sits, the screen must be green.
picture=$(mktemp --suffix=.bmp)
# The program's settings (its folders, its recent files) stay out of the user's.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'rm -rf "$picture" "$picture.png" "$XDG_CONFIG_HOME"' EXIT
convert -size 200x150 xc:'rgb(0,200,0)' BMP3:"$picture"

"$program" "$picture" &
pid=$!
# The title names the picture: "tmp.XXXXXXXXXX.bmp — 200 × 150 — 1×".
window=$(timeout 30 xdotool search --sync --onlyvisible --name '\.bmp' | head -n 1)
if [ -z "$window" ]; then
    echo "the window did not appear" >&2
    kill "$pid" 2>/dev/null
    exit 1
fi
sleep 1
[ -n "$shot" ] && import -window root "$shot"
eval "$(xdotool getwindowgeometry --shell "$window")"
import -window root "$picture.png"
seen=$(convert "$picture.png" -format "%[pixel:p{$((X + 100)),$((Y + 100))}]" info:)
case "$seen" in
    *"0,200,0"*) ;;
    *) echo "the picture named on the command line is not shown (saw $seen)" >&2
       kill "$pid"; exit 1 ;;
esac
# A long command (two thousand million noise points take minutes) is
# cancelled with Escape: the right view still shows the picture untouched,
# and the commands answer again at once (Complement turns it magenta).
pixel() { convert "$picture.png" -format "%[pixel:p{$1,$2}]" info:; }
xdotool mousemove $((X + 72)) $((Y + 8)) click 1     # Preprocess
sleep 1
xdotool mousemove $((X + 100)) $((Y + 28)) click 1   # Add gausian noise, the first item
sleep 1
xdotool type --delay 50 2000000000
xdotool key Return
sleep 2
xdotool key Escape
sleep 1
import -window root "$picture.png"
case "$(pixel $((X + 320)) $((Y + 100)))" in
    *"0,200,0"*) ;;
    *) echo "cancelled noise changed the right view (saw $(pixel $((X + 320)) $((Y + 100))))" >&2
       kill "$pid"; exit 1 ;;
esac
xdotool mousemove $((X + 72)) $((Y + 8)) click 1     # Preprocess
sleep 1
xdotool mousemove $((X + 105)) $((Y + 94)) click 1   # Complement, the fourth item
sleep 1
import -window root "$picture.png"
case "$(pixel $((X + 320)) $((Y + 100)))" in
    *"255,55,255"*) ;;
    *) echo "after the cancel, Complement did not run (saw $(pixel $((X + 320)) $((Y + 100))))" >&2
       kill "$pid"; exit 1 ;;
esac
# The noise prompt still holds the keyboard, and Ctrl+Z in its edit box
# undoes typing: Escape closes the prompt first.
xdotool key Escape
sleep 0.5
xdotool key ctrl+z
sleep 1
import -window root "$picture.png"
case "$(pixel $((X + 320)) $((Y + 100)))" in
    *"0,200,0"*) ;;
    *) echo "Ctrl+Z did not undo Complement (saw $(pixel $((X + 320)) $((Y + 100))))" >&2
       kill "$pid"; exit 1 ;;
esac

# A loaded machine may open the menu late: try the clicks a few times.
for attempt in 1 2 3 4 5; do
    xdotool key --window "$window" Escape Escape
    xdotool mousemove $((X + 18)) $((Y + 8)) click 1     # File
    sleep $attempt
    xdotool mousemove $((X + 30)) $((Y + 164)) click 1   # Close, the last item
    for _ in $(seq 1 50); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            status=$?
            echo "exit status $status"
            exit "$status"
        fi
        sleep 0.1
    done
done
echo "the program did not close" >&2
kill "$pid"
exit 1
