#!/bin/sh
# menudemo in a real X server without a window manager: Xvfb with its screen kept in
# a file, keys typed into the window with xdotool, the window's pixels compared with
# the frame that the program gives headless after the same keys; then the ending by
# Escape, repeated, must say farewell every time.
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
    for log in "$work"/*.log "$work"/*.out; do [ -s "$log" ] && { echo "--- $log"; cat "$log"; }; done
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

# The server and the programs share one processor, so that what the server handles
# from the program's connections interleaves as on a busy machine.
pin=
command -v taskset >/dev/null 2>&1 && pin="taskset -c 0"

# Starts a fresh server for a run and sets DISPLAY. -noreset: the server would
# otherwise reset whenever its last client leaves, and drop a program that connects
# in that moment.
start_server() {
    rm -f "$work/display"
    $pin Xvfb -displayfd 3 -screen 0 1280x1024x24 -fbdir "$work" -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    await test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}
stop_server() {
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
}

start_server
SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
unset SDL_VIDEODRIVER MENUDEMO_SCREENSHOT

# The frames to expect, from headless runs: at the start, and after Right, Down.
: | SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/start.png" "$menudemo" \
    || fail "headless start run"
printf '\000M\000P' | SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/moved.png" "$menudemo" \
    || fail "headless run with keys"

# The window run: standard input a terminal, so keys come from the window.
MENUDEMO_SCREENSHOT="$work/window.png" $pin "$xcheck" on-terminal "$menudemo" \
    >"$work/demo.log" 2>&1 &
demo=$!

# Waits (up to 30 s) for the program to end and sets status; a program that does not
# end fails the test instead of holding it up.
await_end() {
    await not_running || fail "$1: menudemo did not end"
    wait "$demo"
    status=$?
    demo=
}
not_running() { ! kill -0 "$demo" 2>/dev/null; }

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
# Keys with Ctrl or Alt give codes of their own, which do nothing here: Ctrl-Right and
# Ctrl-Left are not the arrows, Alt-n is not n.
xdotool key --delay 50 ctrl+Right alt+n ctrl+Left
xdotool key --delay 50 Right Down
await shows "$work/moved.png" || {
    "$xcheck" window-matches "$work/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/moved.png"
    fail "the window does not show the frame after Right, Down"
}

xdotool key n
await_end "after n"
[ "$status" -eq 0 ] || fail "menudemo ended with status $status after n"
"$xcheck" same-png "$work/window.png" "$work/moved.png" || fail "the window run's screenshot differs"
echo "window and headless frames agree"

# One run that ends by the keys given, sent straight to the window, each on a server
# of its own so that no run inherits another's server state.
run_ending() {
    stop_server
    start_server
    $pin "$xcheck" on-terminal "$menudemo" >"$work/ending.out" 2>"$work/ending.log" &
    demo=$!
    await find_window || fail "ending by $*: no menudemo window appeared"
    timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
    sleep 0.2
    # xdotool's own complaint about the key release sent to the closed window is not ours.
    xdotool key --window "$wid" --delay 50 "$@" 2>/dev/null
    await_end "ending by $*"
}

# The ending: Right, then Escape, and the window closes at once. Every run ends with
# status 1 and the farewell, and with no X error.
runs=20
run=0
while [ "$run" -lt "$runs" ]; do
    run=$((run + 1))
    run_ending Right Escape
    [ "$status" -eq 1 ] || fail "ending run $run: status $status after Escape"
    [ "$(cat "$work/ending.out")" = "THAT'S ALL FOLKS...." ] \
        || fail "ending run $run: the output is not the farewell alone"
    ! grep -q "X Error" "$work/ending.log" || fail "ending run $run: an X error"
done
echo "$runs endings by Escape said farewell"

# Ctrl-[ is Escape.
run_ending ctrl+bracketleft
[ "$status" -eq 1 ] && [ "$(cat "$work/ending.out")" = "THAT'S ALL FOLKS...." ] \
    || fail "Ctrl-[ did not end the program as Escape does (status $status)"
exit 0
