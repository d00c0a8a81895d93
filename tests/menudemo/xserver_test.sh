#!/bin/sh
# menudemo in a real X server: Xvfb with its screen kept in a file, keys typed into
# the window with xdotool, the window's pixels compared with the frame that the
# program gives headless after the same keys.
# Arguments: the menudemo program, the xcheck helper. Exit 77 (skipped) when Xvfb or
# xdotool is not installed.
set -u
menudemo=$1
xcheck=$2
for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=
demo=
cleanup() {
    [ -n "$demo" ] && kill "$demo" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; }; done
    exit 1
}
# Polls (0.1 s steps, up to 30 s) until the command succeeds.
await() {
    tries=0
    until "$@"; do
        tries=$((tries + 1))
        [ "$tries" -ge 300 ] && return 1
        sleep 0.1
    done
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$work" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
await test -s "$work/display" || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY
SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
unset SDL_VIDEODRIVER MENUDEMO_SCREENSHOT

# The frames to expect, from headless runs: at the start, and after Right, Down.
SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/start.png" "$menudemo" </dev/null \
    || fail "headless start run"
printf '\000M\000P' | SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/moved.png" "$menudemo" \
    || fail "headless run with keys"

# The window run: standard input a terminal, so keys come from the window.
MENUDEMO_SCREENSHOT="$work/window.png" "$xcheck" on-terminal "$menudemo" \
    >"$work/demo.log" 2>&1 &
demo=$!

find_window() {
    wid=$(xdotool search --onlyvisible --name '^menudemo$' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
await find_window || fail "no menudemo window appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
shows() {
    "$xcheck" window-matches "$work/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" 2>/dev/null
}
await shows "$work/start.png" || fail "the window does not show the start frame"

xdotool mousemove --window "$wid" 10 10
timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --delay 50 Right Down
await shows "$work/moved.png" || {
    "$xcheck" window-matches "$work/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/moved.png"
    fail "the window does not show the frame after Right, Down"
}

xdotool key n
wait "$demo"
status=$?
demo=
[ "$status" -eq 0 ] || fail "menudemo ended with status $status after n"
"$xcheck" same-png "$work/window.png" "$work/moved.png" || fail "the window run's screenshot differs"
echo "window and headless frames agree"
exit 0
