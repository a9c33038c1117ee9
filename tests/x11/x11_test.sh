#!/usr/bin/env bash
# The x11 tier: nimbo-wallpaper under Xvfb with openbox and two RandR monitors, L (800 x 600 at
# 0,0) and R (1120 x 600 at 800,0), one case per run:
#   x11_test.sh CASE NIMBO-WALLPAPER
# Cases:
#   pictures  each monitor shows its own whole picture, and a click on it reaches openbox
#   set       set changes only the monitor it names, and every monitor without one
#   monitors  a monitor added at run time gets a window, a removed one loses it, a resized one follows
#   covered   a window maximized over L stops L's frames while R goes on; they come back once it closes
#   i3        under i3, which floats managed desktop windows and frames its clients in override-
#             redirect windows: each monitor shows its whole picture, and a tiled window over L
#             stops L's frames and shows above the wallpaper
#   foreign   another program's desktop window: at start the wallpaper exits 1 with its line; one
#             that comes later makes it step aside until the window goes
#   commands  quit ends the wallpaper; the loss of the X server ends it with its line
#   mouse     a press and a drag on the desktop reach the pressed monitor's iMouse alone, in its
#             pixels; a window's click is the window's, and openbox's root menu still opens
set -uo pipefail

case_name="$1"
nimbo="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh"
picture="$here/../wayland/picture.py"

# A copy of the program beside its own Resources, with Solid_Bubbles (the first wallpaper)
# replaced by the probe and Mandelbrot by plain blue.
probe_program() {
    local dir="$work/probe"
    mkdir -p "$dir/Resources"
    cp "$nimbo" "$dir/"
    cp -r "$(dirname "$nimbo")/Resources/Shaders" "$dir/Resources/"
    cat >"$dir/Resources/Shaders/Solid_Bubbles.fsh" <<'GLSL'
uniform vec2 iResolution;
void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, 0.0, 1.0); }
GLSL
    cat >"$dir/Resources/Shaders/Mandelbrot.fsh" <<'GLSL'
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
GLSL
    nimbo="$dir/nimbo-wallpaper"
}

both_drawing() {
    start_wallpaper
    wait_for 10 drawn L 3 || fail "L draws nothing: $(in_session "$nimbo" query)"
    wait_for 10 drawn R 3 || fail "R draws nothing: $(in_session "$nimbo" query)"
}

# shows MONITOR MODE [ARGS]: the monitor's part of the screen passes picture.py MODE.
shows() {
    local monitor="$1" mode="$2" area
    shift 2
    case "$monitor" in
        L) area="0 0 800 600" ;;
        R) area="800 0 1120 600" ;;
        *) area="$monitor"; monitor=area ;;
    esac
    # shellcheck disable=SC2086
    capture $area "$work/$monitor.ppm"
    python3 "$picture" "$mode" "$work/$monitor.ppm" "$@"
}

case_pictures() {
    probe_program
    desktop
    both_drawing
    local size
    for m in L:800x600 R:1120x600; do
        size="$(query_field "${m%%:*}" 2)"
        [ "$size" = "${m#*:}" ] || fail "${m%%:*} is $size, not ${m#*:}"
        shows "${m%%:*}" probe || fail "${m%%:*} does not show the whole probe"
    done
    # The input shape is empty: a right click on the wallpaper is openbox's, which opens its menu.
    in_session xdotool mousemove 400 300 click 3 || fail "xdotool click"
    wait_for 5 shown_at +400+300 || fail "a right click on the wallpaper did not open openbox's menu"
}

# shown_at +X+Y: a window that the server shows has its corner there (openbox opens its menus
# at the pointer).
shown_at() {
    local id
    for id in $(in_session xwininfo -root -children | awk -v at="$1 " 'index($0, at) { print $1 }'); do
        in_session xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
    done
    return 1
}

case_set() {
    probe_program
    desktop
    both_drawing
    in_session "$nimbo" set Mandelbrot --output R || fail "set --output failed"
    right_blue() { shows R solid 0 0 255; }
    wait_for 5 right_blue || fail "R did not change"
    shows L probe || fail "L changed with R"
    in_session "$nimbo" list | grep -qx '4 Solid_Bubbles ours on L' || fail "list: $(in_session "$nimbo" list)"
    in_session "$nimbo" list | grep -qx '8 Mandelbrot ours on R' || fail "list: $(in_session "$nimbo" list)"

    in_session "$nimbo" set 8 || fail "set without --output failed"
    both_blue() { shows L solid 0 0 255 && shows R solid 0 0 255; }
    wait_for 5 both_blue || fail "set without --output did not reach every monitor"
}

listed() { [ "$(in_session "$nimbo" query | wc -l)" -eq "$1" ]; }

case_monitors() {
    probe_program
    desktop
    both_drawing
    in_session xrandr --delmonitor R >/dev/null || fail "xrandr --delmonitor R"
    wait_for 10 listed 1 || fail "the removed monitor is still there: $(in_session "$nimbo" query)"
    local before
    before="$(frames L)"
    wait_for 5 drawn L $((before + 3)) || fail "L stopped with R"

    # R again, smaller, and B below it: a new monitor and a resized one.
    in_session xrandr --setmonitor R 560/150x300/80+800+0 none >/dev/null || fail "xrandr --setmonitor R"
    in_session xrandr --setmonitor B 560/150x300/80+800+300 none >/dev/null || fail "xrandr --setmonitor B"
    wait_for 10 listed 3 || fail "the new monitors got no window: $(in_session "$nimbo" query)"
    [ "$(query_field R 2)" = 560x300 ] || fail "R is $(query_field R 2), not 560x300"
    wait_for 10 drawn B 3 || fail "B draws nothing"
    shows "800 0 560 300" probe || fail "R does not show its whole probe"
    shows "800 300 560 300" probe || fail "B does not show its whole probe"
    in_session "$nimbo" set Clouds_2D --output B || fail "set on the new monitor"
}

case_covered() {
    desktop
    both_drawing
    start_client xlogo xlogo -geometry 300x200+100+100
    local xlogo=$client_pid
    wait_for 10 in_session wmctrl -r xlogo -b add,maximized_vert,maximized_horz ||
        fail "cannot maximize xlogo"
    paused() { [ "$(state "$1")" = paused ]; }
    wait_for 10 paused L || fail "L under a maximized window is not paused: $(in_session "$nimbo" query)"
    local left right
    left="$(frames L)"
    right="$(frames R)"
    sleep 0.5
    [ "$(frames L)" -eq "$left" ] || fail "L drew under a maximized window"
    [ "$(frames R)" -gt "$right" ] || fail "R stopped too"
    [ "$(state R)" = drawing ] || fail "R is not drawing"

    kill "$xlogo"
    wait_for 10 drawn L $((left + 3)) || fail "L did not come back after the window closed"
}

case_i3() {
    probe_program
    start_x
    two_monitors
    start_i3
    both_drawing
    shows L probe || fail "L does not show the whole probe under i3"
    shows R probe || fail "R does not show the whole probe under i3"
    # i3 tiles the new window over the whole of the focused monitor's workspace.
    in_session xdotool mousemove 400 300 || fail "xdotool mousemove"
    start_client xlogo xlogo
    local xlogo=$client_pid
    paused() { [ "$(state L)" = paused ]; }
    wait_for 10 paused || fail "L under a tiled window is not paused: $(in_session "$nimbo" query)"
    [ "$(state R)" = drawing ] || fail "R paused with L"
    shows L probe && fail "the wallpaper shows over the tiled window"
    kill "$xlogo"
    local left
    left="$(frames L)"
    wait_for 10 drawn L $((left + 3)) || fail "L did not come back after the window closed"
}

# start_desktop_window: an xlogo that says it is a desktop window, its client window in $other.
start_desktop_window() {
    start_client xlogo xlogo -geometry 300x200+100+100
    xlogo_pid=$client_pid
    other="$(in_session xdotool search --sync --class xlogo | head -n1)"
    [ -n "$other" ] || fail "no xlogo window"
    in_session xprop -id "$other" -f _NET_WM_WINDOW_TYPE 32a -set _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_DESKTOP ||
        fail "xprop -set"
}

case_foreign() {
    desktop
    start_desktop_window
    local rc
    in_session timeout 10 "$nimbo" >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq 1 ] || fail "the wallpaper exited $rc beside another desktop, not 1 ($(cat "$work/err"))"
    [ "$(cat "$work/err")" = "nimbo-wallpaper: another program (xlogo) draws this X11 desktop; the wallpaper cannot go between its background and its icons" ] ||
        fail "the wallpaper said '$(cat "$work/err")'"
    [ -z "$(in_session xdotool search --class nimbo-wallpaper)" ] || fail "the wallpaper left a window"
    kill "$xlogo_pid"
    wait "$xlogo_pid" 2>/dev/null

    # Running already: it withdraws its windows and pauses while the other desktop window is there.
    both_drawing
    start_desktop_window
    paused() { [ "$(state "$1")" = paused ]; }
    wait_for 10 paused L || fail "L did not pause beside another desktop: $(in_session "$nimbo" query)"
    wait_for 10 paused R || fail "R did not pause beside another desktop: $(in_session "$nimbo" query)"
    local window
    for window in $(in_session xdotool search --class nimbo-wallpaper); do
        in_session xwininfo -id "$window" | grep -q 'Map State: IsUnMapped' || fail "a wallpaper window stays shown"
    done
    kill "$xlogo_pid"
    local left
    left="$(frames L)"
    wait_for 10 drawn L $((left + 3)) || fail "L did not come back after the other desktop went"
    wait_for 10 drawn R 3 || fail "R did not come back"
}

case_commands() {
    desktop
    start_wallpaper
    in_session "$nimbo" quit || fail "quit failed"
    ended() { ! kill -0 "$wallpaper_pid" 2>/dev/null; }
    wait_for 5 ended || fail "quit did not end the wallpaper"
    wait "$wallpaper_pid"
    [ $? -eq 0 ] || fail "the wallpaper ended with a failure after quit: $(cat "$work/wallpaper.log")"
    [ -z "$(ls -A "$runtime/nimbo-wallpaper" 2>/dev/null | grep '\.sock$')" ] || fail "the socket outlived the wallpaper"

    start_wallpaper
    kill "$xvfb_pid"
    wait_for 10 ended || fail "the wallpaper outlived its X server"
    wait "$wallpaper_pid"
    local rc=$?
    [ "$rc" -eq 1 ] || fail "the wallpaper exited $rc after its X server went, not 1"
    [ "$(cat "$work/wallpaper.log")" = "nimbo-wallpaper: lost the connection to the X server" ] ||
        fail "the wallpaper said '$(cat "$work/wallpaper.log")'"
}

# pixel_at X Y: "R G B" of one pixel of the screen.
pixel_at() {
    capture "$1" "$2" 1 1 "$work/pixel.ppm"
    PYTHONPATH="$here/.." python3 -c '
import sys
from ppm import read_ppm
print(*read_ppm(sys.argv[1])[2][:3])' "$work/pixel.ppm"
}

# near_at X Y R G B: that pixel of the screen is within 3 of R G B.
near_at() {
    local r g b
    read -r r g b <<<"$(pixel_at "$1" "$2")"
    [ $((r - $3)) -le 3 ] && [ $(($3 - r)) -le 3 ] && [ $((g - $4)) -le 3 ] && [ $(($4 - g)) -le 3 ] &&
        [ $((b - $5)) -le 3 ] && [ $(($5 - b)) -le 3 ]
}

# move_to X Y: the pointer moves there as a mouse would move it, through XTest (xdotool's absolute
# mousemove warps the pointer, which XInput reports as no raw motion at all).
move_to() {
    in_session python3 -c '
import ctypes, sys
x11, xtest = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
sys.exit(0 if display and xtest.XTestFakeMotionEvent(display, -1, int(sys.argv[1]), int(sys.argv[2]), 0) and x11.XSync(display, 0) else 1)' "$1" "$2"
}

# The left button on the desktop reaches iMouse of the monitor pressed on, in its pixels, through
# XInput 2's raw events; a press on a window does not; openbox's root menu still opens. The
# wallpaper shows iMouse: red while the button is down, green x / width, blue y / height.
case_mouse() {
    desktop
    start_client wallpaper "$nimbo"; wallpaper_pid=$client_pid; sleep 2
    wait_for 10 drawn L 3 || fail "L draws nothing: $(in_session "$nimbo" query)"
    cat >"$work/press.glsl" <<'GLSL'
void mainImage(out vec4 colour, in vec2 at)
{
    colour = vec4(iMouse.z > 0.0 ? 1.0 : 0.0, iMouse.x / iResolution.x, iMouse.y / iResolution.y, 1.0);
}
GLSL
    in_session "$nimbo" set "$work/press.glsl" || fail "set of a Shadertoy file failed"
    wait_for 5 near_at 8 8 0 0 0 || fail "L before a press: $(pixel_at 8 8)"
    # Pressed at (200, 150) of L: x 1/4 of its width, y 3/4 of its height from the bottom.
    in_session xdotool mousemove 200 150 mousedown 1 || fail "xdotool"
    wait_for 5 near_at 8 8 255 64 191 || fail "the press: $(pixel_at 8 8)"
    near_at 808 8 0 0 0 || fail "R got L's press: $(pixel_at 808 8)"
    move_to 400 450 || fail "XTest motion"
    wait_for 5 near_at 8 8 255 128 64 || fail "the drag: $(pixel_at 8 8)"
    in_session xdotool mouseup 1 || fail "xdotool"
    wait_for 5 near_at 8 8 0 128 64 || fail "the release: $(pixel_at 8 8)"
    # R is 1120 x 600 at (800, 0): (280, 450) of it is x 1/4, y 1/4 from the bottom.
    in_session xdotool mousemove 1080 450 mousedown 1 mouseup 1 || fail "xdotool"
    wait_for 5 near_at 808 8 0 64 64 || fail "the click on R: $(pixel_at 808 8)"
    near_at 8 8 0 128 64 || fail "L got R's click: $(pixel_at 8 8)"

    # A window's click is the window's: openbox's root menu opens on a right click, and a left
    # press inside another program's window leaves iMouse alone.
    in_session xdotool mousemove 600 300 click 3 || fail "xdotool click"
    wait_for 5 shown_at +600+300 || fail "a right click on the desktop did not open openbox's menu"
    in_session xdotool key Escape
    start_client xlogo xlogo -geometry 300x200+100+100
    xlogo_shown() { in_session wmctrl -l -x | grep -q xlogo; }
    wait_for 10 xlogo_shown || fail "xlogo did not come"
    in_session xdotool mousemove 250 200 mousedown 1 mouseup 1 || fail "xdotool"
    sleep 0.5
    near_at 8 8 0 128 64 || fail "a click on a window reached the wallpaper: $(pixel_at 8 8)"
}

"case_$case_name"
echo "PASS: $case_name"
