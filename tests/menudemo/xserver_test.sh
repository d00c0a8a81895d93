#!/bin/sh
# menudemo in a real X server without a window manager: Xvfb with its screen kept in
# a file, keys typed into the window with xdotool, the window's picture measured
# against the frame that the program gives headless after the same keys: its shape at
# the first size, after resizes and in the full screen that Alt+Enter switches to and
# from, with either pixel aspect. Then the endings by Enter, Escape, n and closing the
# window, each repeated, must end as they should every time and with no X error.
# Arguments: the menudemo program, the xcheck helper, and the part to run: "window" (the
# shape and the keys), "escape" (the endings by Escape and by Ctrl-[), "return", "close"
# or "n" (the endings so made), or "all" (the default). The parts have servers of their
# own and may run side by side. Exit 77 (skipped) when Xvfb or xdotool is not installed.
set -u
menudemo=$1
xcheck=$2
part=${3:-all}
case $part in
    all | window) part_index=0 ;;
    escape) part_index=1 ;;
    return) part_index=2 ;;
    close) part_index=3 ;;
    n) part_index=4 ;;
    *) echo "no part $part (window, escape, return, close, n or all)"; exit 2 ;;
esac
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
# from the program's connections interleaves as on a busy machine. Each part takes a
# processor of its own among those this process may use.
pin=
if command -v taskset >/dev/null 2>&1; then
    cpus=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status | tr ',' '\n' |
        while IFS=- read -r first last; do seq "$first" "${last:-$first}"; done)
    count=$(printf '%s\n' "$cpus" | grep -c .)
    if [ "$count" -gt 0 ]; then
        pin="taskset -c $(printf '%s\n' "$cpus" | sed -n "$((part_index % count + 1))p")"
    else
        pin="taskset -c 0"
    fi
fi

# Starts a fresh server for a run and sets DISPLAY. -noreset: the server would
# otherwise reset whenever its last client leaves, and drop a program that connects
# in that moment.
screen_size=1280x1024
start_server() {
    rm -f "$work/display"
    $pin Xvfb -displayfd 3 -screen 0 ${screen_size}x24 -fbdir "$work" -nolisten tcp -noreset \
        3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    await test -s "$work/display" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}
stop_server() {
    [ -n "$xvfb" ] || return 0
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
    xvfb=
}

SOURCE_DATE_EPOCH=1700000000
export SOURCE_DATE_EPOCH
unset SDL_VIDEODRIVER MENUDEMO_SCREENSHOT MENUDEMO_ASPECT

# The window runs: standard input a terminal, so keys come from the window.
find_window() {
    wid=$(xdotool search --onlyvisible --name '^menudemo$' 2>/dev/null | head -n 1)
    [ -n "$wid" ]
}
# Sets X, Y, WIDTH and HEIGHT to the window's place and size.
window_geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }
# The window's place and size are now these.
placed_at() {
    window_geometry
    [ "$X,$Y ${WIDTH}x$HEIGHT" = "$1" ]
}
# The window shows the frame of PNG $1 as a picture of pixel aspect $2 at its size.
shows() {
    window_geometry
    "$xcheck" window-shows "$work/Xvfb_screen0" "$X" "$Y" "$WIDTH" "$HEIGHT" "$1" "$2" \
        >"$work/measured" 2>&1
}
# Waits until the window shows the picture; fails with what was measured last.
await_shows() {
    await shows "$1" "$2" || fail "$3: $(cat "$work/measured")"
    echo "$3: $(cat "$work/measured")"
}
resize_to() {
    xdotool windowsize "$wid" "$1" "$2"
    await placed_at "$X,$Y ${1}x$2" || fail "the window was not resized to ${1}x$2"
}
not_running() { ! kill -0 "$demo" 2>/dev/null; }
# Waits (up to 30 s) for the program to end and sets status; a program that does not
# end fails the test instead of holding it up.
await_end() {
    await not_running || fail "$1: menudemo did not end"
    wait "$demo"
    status=$?
    demo=
}

# One run that ends by the keys given (typed through XTEST into the focused window),
# or by closing the window when the first argument is "close", each on a server of its
# own so that no run inherits another's server state.
run_ending() {
    stop_server
    start_server
    $pin "$xcheck" on-terminal "$menudemo" >"$work/ending.out" 2>"$work/ending.log" &
    demo=$!
    await find_window || fail "ending by $*: no menudemo window appeared"
    if [ "$1" = close ]; then
        "$xcheck" close-window "$wid"
    else
        timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
        sleep 0.2
        xdotool key --delay 50 "$@" 2>/dev/null
    fi
    await_end "ending by $*"
}

# The shape of the picture in the window at each size, in the full screen and back, and
# the keys; first the frames to expect, from headless runs.
window_part() {
    start_server
    # At the start, and after Right, Down.
    : | SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/start.png" "$menudemo" \
        || fail "headless start run"
    printf '\000M\000P' | SDL_VIDEODRIVER=offscreen MENUDEMO_SCREENSHOT="$work/moved.png" "$menudemo" \
        || fail "headless run with keys"

    MENUDEMO_SCREENSHOT="$work/window.png" $pin "$xcheck" on-terminal "$menudemo" \
        >"$work/demo.log" 2>&1 &
    demo=$!
    await find_window || fail "no menudemo window appeared"
    window_geometry
    echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
    await_shows "$work/start.png" 4:3 "first size"

    # Resized wider, then taller, than the picture's shape.
    resize_to 700 300
    await_shows "$work/start.png" 4:3 "700x300"
    resize_to 500 700
    await_shows "$work/start.png" 4:3 "500x700"
    window_geometry
    windowed="$X,$Y ${WIDTH}x$HEIGHT"

    # Alt+Enter: the full screen, the picture 4:3 within it, and back to the window's place.
    xdotool mousemove --window "$wid" 10 10
    timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key alt+Return
    await placed_at "0,0 $screen_size" || fail "Alt+Enter did not cover the screen ($X,$Y ${WIDTH}x$HEIGHT)"
    await_shows "$work/start.png" 4:3 "full screen"
    xdotool key alt+KP_Enter
    await placed_at "$windowed" || fail "Alt+Enter did not give the window back its place"
    await_shows "$work/start.png" 4:3 "back from the full screen"

    # Keys with Ctrl or Alt give codes of their own, which do nothing here: Ctrl-Right and
    # Ctrl-Left are not the arrows, Alt-n is not n; Alt+Enter was no key either.
    xdotool key --delay 50 ctrl+Right alt+n ctrl+Left
    xdotool key --delay 50 Right Down
    await_shows "$work/moved.png" 4:3 "after Right, Down"

    xdotool key n
    await_end "after n"
    [ "$status" -eq 0 ] || fail "menudemo ended with status $status after n"
    "$xcheck" same-png "$work/window.png" "$work/moved.png" || fail "the window run's screenshot differs"
    echo "window and headless frames agree"

    # Square pixels.
    MENUDEMO_ASPECT=square $pin "$xcheck" on-terminal "$menudemo" >"$work/demo.log" 2>&1 &
    demo=$!
    await find_window || fail "no menudemo window appeared with square pixels"
    await_shows "$work/start.png" square "square pixels, first size"
    resize_to 700 300
    await_shows "$work/start.png" square "square pixels, 700x300"
    timeout 10 xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key n
    await_end "square pixels, after n"
}

# Each way of ending, many times over: the status and the output it should give, and
# never an X error.
farewell="THAT'S ALL FOLKS...."
runs=20
endings_by() {  # endings_by WAY: the program ended by WAY $runs times over
    way=$1
    expected=$farewell
    expected_status=1
    [ "$way" = n ] && expected= && expected_status=0
    run=0
    while [ "$run" -lt "$runs" ]; do
        run=$((run + 1))
        # shellcheck disable=SC2086
        run_ending $way
        [ "$status" -eq "$expected_status" ] || fail "ending by $way, run $run: status $status"
        [ "$(cat "$work/ending.out")" = "$expected" ] \
            || fail "ending by $way, run $run: the output is not as it should be"
        ! grep -q "X Error" "$work/ending.log" || fail "ending by $way, run $run: an X error"
    done
    echo "$runs endings by $way ended as they should"
}

# Ctrl-[ is Escape.
ending_by_ctrl_bracket() {
    run_ending ctrl+bracketleft
    [ "$status" -eq 1 ] && [ "$(cat "$work/ending.out")" = "$farewell" ] \
        || fail "Ctrl-[ did not end the program as Escape does (status $status)"
}

case $part in
    window) window_part ;;
    escape) endings_by "Right Escape" && ending_by_ctrl_bracket ;;
    return) endings_by "Right Return" ;;
    close) endings_by close ;;
    n) endings_by n ;;
    all)
        window_part
        for way in "Right Escape" "Right Return" close n; do endings_by "$way"; done
        ending_by_ctrl_bracket
        ;;
esac
exit 0
