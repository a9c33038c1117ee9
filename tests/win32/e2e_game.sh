#!/usr/bin/env bash
# The real game.exe under Wine, one scenario per run:
#
#     e2e_game.sh SCENARIO GAME_EXE FAKE_SHELL_EXE WIN_PROBE_EXE WORK_DIR
#
# Needs DISPLAY (an Xvfb of scripts/test) and the Wine prefix of scripts/setup
# (or WINEPREFIX). Win32 state comes from win_probe.exe, clicks from xdotool,
# pictures from xwd. Which shader files the game opened comes from Wine's file
# trace of the game's process, read once the game has ended (Wine writes it
# out late). Everything started here is ended here, by its
# own process id. Screenshots and logs stay in WORK_DIR/SCENARIO.
set -uo pipefail

if [ $# -ne 5 ]; then
    echo "usage: e2e_game.sh SCENARIO GAME_EXE FAKE_SHELL_EXE WIN_PROBE_EXE WORK_DIR" >&2
    exit 2
fi
scenario=$1 game=$2 fake_shell=$3 probe_exe=$4
work="$5/$scenario"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
wine_run="$repo/scripts/wine-run"
game_dir="$(dirname "$game")"

rm -rf "$work"
mkdir -p "$work"

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
note() { echo "-- $*"; }

# --- Windows programs ---------------------------------------------------------

# probe COMMAND [ARGS]: runs win_probe.exe; its key=value lines land in $out.
out=""
probe() {
    out="$(WINE_TIMEOUT=60 "$wine_run" "$probe_exe" "$@" 2>/dev/null | tr -d '\r')"
    local rc=$?
    printf '%s\n' "$out" | sed "s/^/   probe $1: /"
    return $rc
}
# get KEY: the value of KEY in the last probe's output.
get() { printf '%s\n' "$out" | sed -n "s/^$1=//p" | head -n1; }

winpath() { printf 'Z:%s' "${1//\//\\}"; }

shell_pid=""
shell_log="$work/shell.log"
start_shell() {
    "$wine_run" "$fake_shell" "$1" "$(winpath "$shell_log")" >/dev/null 2>&1 &
    shell_pid=$!
    for _ in $(seq 100); do
        grep -q '^ready' "$shell_log" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "fake shell ($1) did not come up"
    return 1
}
stop_shell() {
    [ -n "$shell_pid" ] || return 0
    probe close-shell >/dev/null
    wait "$shell_pid" 2>/dev/null
    shell_pid=""
}

# start_game [DIR]: game.exe with DIR (default: its own folder) as the working
# directory. Wine's file trace of it goes to $work/game-N.trace.
game_pid=""
games=0
game_exe=""  # another build of the game to start in place of GAME_EXE
start_game() {
    local dir="${1:-$game_dir}"
    games=$((games + 1))
    trace="$work/game-$games.trace"
    (cd "$dir" && WINEDEBUG=-all,trace+file WINE_TIMEOUT=120 exec "$wine_run" "${game_exe:-$game}") >/dev/null 2>"$trace" &
    game_pid=$!
}
# wait_game: the exit code of the last game started.
wait_game() {
    local rc
    wait "$game_pid"
    rc=$?
    game_pid=""
    [ "$rc" -ne 137 ] || report_sigkill
    return $rc
}

# A game that ends with 137 was killed by SIGKILL, which its own exit cannot
# give. When scripts/test could switch on the kernel's signal trace, the trace
# names the sender and the thread that took it.
report_sigkill() {
    local trace=/sys/kernel/tracing/trace
    echo "-- game.exe was killed by SIGKILL" >&2
    [ -r "$trace" ] && [ "$(cat /sys/kernel/tracing/events/signal/signal_generate/enable 2>/dev/null)" = 1 ] || return 0
    grep -E 'signal_(generate|deliver): sig=9' "$trace" | grep -E 'game|wine' | tail -n 20 >&2
}

# Ends a process we started and everything below it, by process id.
kill_tree() {
    local child
    for child in $(pgrep -P "$1"); do kill_tree "$child"; done
    kill "$1" 2>/dev/null
}

cleanup() {
    if [ -n "$game_pid" ]; then
        probe kill-game >/dev/null || kill_tree "$game_pid"
        wait "$game_pid" 2>/dev/null
    fi
    if [ -n "$shell_pid" ]; then
        probe close-shell >/dev/null || kill_tree "$shell_pid"
        wait "$shell_pid" 2>/dev/null
    fi
}
trap 'cleanup; two_monitors_cleanup' EXIT

# --- pictures -----------------------------------------------------------------

screenshot() { xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 >"$1"; }

# picture_stats A.pnm [B.pnm]: the distinct colours of A, and the share of
# pixels that differ between A and B.
picture_stats() {
    PYTHONPATH="$repo/tests" python3 - "$@" <<'EOF'
import sys
from ppm import read_ppm

w, h, a = read_ppm(sys.argv[1])
print("colours=%d" % len({a[i:i + 3] for i in range(0, len(a), 3)}))
if len(sys.argv) > 2:
    _, _, b = read_ppm(sys.argv[2])
    changed = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    print("changed_permille=%d" % (1000 * changed // (w * h)))
EOF
}

# --- checks -------------------------------------------------------------------

expect_eq() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
expect_ge() { [ -n "$2" ] && [ "$2" -ge "$3" ] || fail "$1: expected at least $3, got '$2'"; }

# Two screenshots a second apart show a wallpaper, not one colour, and it moves;
# the second stays as $work/wallpaper.png.
expect_moving_wallpaper() {
    sleep 1
    screenshot "$work/first.pnm"
    sleep 1
    screenshot "$work/second.pnm"
    pnmtopng "$work/second.pnm" >"$work/wallpaper.png"
    out="$(picture_stats "$work/first.pnm" "$work/second.pnm")"
    echo "   $out" | tr '\n' ' '; echo
    expect_ge "colours on screen" "$(get colours)" 100
    expect_ge "per mille of pixels changed in a second" "$(get changed_permille)" 10
}

# The shader files the game has looked up since its start, by file name.
opened_shaders() {
    grep -a 'CreateFileW' "$trace" | grep -o 'Shaders[/\\][A-Za-z0-9_]*\.fsh' | sed 's/.*[/\\]//' | uniq
}

require_no_game() {
    if probe state >/dev/null; then
        fail "a view titled Wallpaper exists before the test starts"
        exit 1
    fi
}

# Right-click the first icon of Wine's tray and wait for the menu.
open_tray_menu() {
    xdotool mousemove 10 30 click 3
    probe menu-open 10000 || { fail "right click on the tray icon opened no menu"; return 1; }
}

# The same over a maximized top-level view, which covers Wine's tray and, as
# the foreground window, holds the pointer: the tray is raised and given the
# foreground first. The view's thread lets go of the pointer only when it gets
# round to it (it may be busy drawing), so the click is tried a few times.
open_tray_menu_over_view() {
    local attempt
    for attempt in 1 2 3 4 5; do
        probe raise-tray || fail "could not raise Wine's tray"
        sleep 0.5
        xdotool mousemove 10 30 click 3
        if probe menu-open 2000; then
            [ "$attempt" -eq 1 ] || note "the menu opened at click $attempt"
            return 0
        fi
    done
    fail "right clicks on the tray icon over the view opened no menu"
    return 1
}

wait_for_view() {
    probe watch-start 30000 "$@" || { fail "the view did not appear and maximize"; return 1; }
}

# The ordinary end: WM_CLOSE, and exit code 0.
close_game() {
    probe close-view
    wait_game
    expect_eq "exit code after WM_CLOSE" "$?" 0
}

shell_requests() { grep -c '^0x052C 0 0 ' "$shell_log"; }

# --- scenarios ----------------------------------------------------------------

# With a shell: the view is inside the host before its first frame (still
# 960x640, not maximized) and maximized in it about a second later.
embedded() {
    local mode=$1 requests=$2
    start_shell "$mode" || return
    # The probe watches from before the game's start.
    WINE_TIMEOUT=60 "$wine_run" "$probe_exe" watch-start 30000 host 2>/dev/null | tr -d '\r' >"$work/watch.txt" &
    local watch_pid=$!
    sleep 1
    start_game
    wait "$watch_pid" || fail "the view did not appear and maximize inside the host"
    out="$(cat "$work/watch.txt")"
    sed 's/^/   watch: /' "$work/watch.txt"
    expect_eq "parent" "$(get parent)" host
    expect_eq "maximized when it entered the host" "$(get zoomed_when_placed)" 0
    expect_eq "size when it entered the host" "$(get size_when_placed)" 960x640
    expect_eq "parent once maximized" "$(get parent_when_zoomed)" host
    expect_eq "maximized rectangle" "$(get rect)" "$(get parent_rect)"
    # The maximize waits for a second after the first frame, which comes
    # after the embedding.
    expect_ge "ms from embedding to maximize" "$(get zoom_after_ms)" 500
    expect_eq "0x052C requests" "$(shell_requests)" "$requests"
    probe tray-icons
    expect_eq "tray icons while running" "$(get tray_icons)" 1
    close_game
    probe tray-icons
    expect_eq "tray icons after the end" "$(get tray_icons)" 0
}

# Shells where the search must not settle on the first or on a foreign worker:
# two hosts (the later one listed wins), foreign workers only, or none at all
# (five requests, then the view stays top-level).
shell_layout() {
    local mode=$1 parent=$2 rank=$3 requests=$4
    start_shell "$mode" || return
    start_game
    if [ "$parent" = host ]; then wait_for_view host || return; else wait_for_view || return; fi
    expect_eq "parent" "$(get parent_when_zoomed)" "$parent"
    expect_eq "host among the program manager's workers" "$(get host_rank)" "$rank"
    expect_eq "0x052C requests" "$(shell_requests)" "$requests"
    close_game
}

# The menu from a real right click on the tray icon; its picture, with the
# wallpapers' submenu "集合" open, for the docs.
tray_menu() {
    start_shell exists || return
    start_game
    wait_for_view host || return
    open_tray_menu || return
    probe menu-keys DOWN DOWN DOWN RIGHT
    sleep 1
    screenshot "$work/menu.pnm"
    pnmcut 0 0 360 220 "$work/menu.pnm" | pnmtopng >"$work/tray-menu.png"
    probe menu-keys DOWN RETURN
    probe menu-closed 5000 || fail "the menu stayed open after a choice"
    sleep 1
    probe state || fail "the game ended after choosing a wallpaper"
    close_game
    expect_eq "shaders opened" "$(opened_shaders | tr '\n' ' ')" "Solid_Bubbles.fsh Julia_Traps.fsh "
}

# Exit from the menu: the shell hears 0x052C with wParam 1 while the view still
# exists, the game ends with 0, and its icon is gone from the tray (checked
# while the shell still runs, since Wine's tray ends with the prefix's last
# program).
exit_with_shell() {
    start_shell exists || return
    start_game
    wait_for_view host || return
    open_tray_menu || return
    probe menu-keys UP RETURN  # Up from nothing wraps to the last item, "&退出"
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
    cat "$shell_log"
    expect_eq "goodbye to the shell" "$(grep '^0x052C 1 ' "$shell_log")" "0x052C 1 0 view=1"
    probe tray-icons
    expect_eq "tray icons after the end" "$(get tray_icons)" 0
}

# Without a shell the view stays top-level, maximized over the screen, and
# shows the first wallpaper, moving.
no_shell() {
    local dir=${1:-}
    start_game $dir
    wait_for_view || return
    expect_eq "parent" "$(get parent_when_zoomed)" desktop
    expect_eq "maximized rectangle" "$(get rect)" "$(get parent_rect)"
    expect_moving_wallpaper
    probe tray-icons
    expect_eq "tray icons" "$(get tray_icons)" 1
    close_game
    expect_eq "shaders opened" "$(opened_shaders | tr '\n' ' ')" "Solid_Bubbles.fsh "
    # From the resource root beside the executable, whatever the working directory.
    grep -a 'CreateFileW' "$trace" | sed 's#\\\\#/#g; s#\\#/#g' |
        grep -qiF "L\"Z:$game_dir/Resources/Shaders/Solid_Bubbles.fsh\"" ||
        fail "Solid_Bubbles.fsh was not read from the Resources folder beside game.exe"
}

# The menu works without a shell too.
menu_without_shell() {
    start_game
    wait_for_view || return
    sleep 1
    screenshot "$work/bubbles.pnm"
    open_tray_menu_over_view || return
    probe menu-keys DOWN DOWN DOWN RIGHT
    probe menu-keys DOWN RETURN
    probe menu-closed 5000 || fail "the menu stayed open after a choice"
    sleep 2
    screenshot "$work/julia.pnm"
    pnmtopng "$work/julia.pnm" >"$work/julia.png"
    out="$(picture_stats "$work/julia.pnm" "$work/bubbles.pnm")"
    echo "   $out" | tr '\n' ' '; echo
    expect_ge "colours after the switch" "$(get colours)" 100
    expect_ge "per mille of pixels changed by the switch" "$(get changed_permille)" 300
    open_tray_menu_over_view || return
    probe menu-keys UP RETURN
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
    expect_eq "shaders opened" "$(opened_shaders | tr '\n' ' ')" "Solid_Bubbles.fsh Julia_Traps.fsh "
}

# share_of R G B FILE: the per mille of pixels of FILE within 4 of that colour in every channel
# given (a channel given as - is not compared).
share_of() {
    PYTHONPATH="$repo/tests" python3 - "$@" <<'EOF'
import sys
from ppm import read_ppm

want = [None if v == "-" else int(v) for v in sys.argv[1:4]]
w, h, a = read_ppm(sys.argv[4])
# Byte-wise in C rather than a pixel at a time: each given channel becomes a mask of 0 and 1
# bytes, and the masks are ANDed as big integers, whose set bits are the near pixels.
near = (1 << (w * h * 8)) - 1
for k, t in enumerate(want):
    if t is not None:
        table = bytes(1 if abs(v - t) <= 4 else 0 for v in range(256))
        near &= int.from_bytes(a[k:3 * w * h:3].translate(table), "big")
if all(t is None for t in want):
    near = w * h
else:
    near = near.bit_count()
print(1000 * near // (w * h))
EOF
}

# The user's own wallpapers, in a copy of the game whose Resources/Shaders the test writes to.
# Files saved while the game runs are there the next time the menu opens, in a fourth submenu
# "我的壁纸"; a file that does not build keeps the wallpaper on screen and cannot be chosen
# (greyed) until it changes; without the files the menu is the nine's again. Wine's menus cannot
# be read from another process, so the menu is worked with keys and its effect seen on screen
# and in the files the game opened; desktop_tests reads the same menu's items and ids.
user_game() {
    local dir="$work/game"
    mkdir -p "$dir"
    cp "$game" "$dir/" && cp -r "$game_dir/Resources" "$dir/" || { fail "could not copy the game"; return 1; }
    game_exe="$dir/$(basename "$game")"
    user_shaders="$dir/Resources/Shaders"
    # A Shadertoy picture that writes alpha 0 (the wallpaper shows it opaque), and one that does not build.
    printf 'void mainImage(out vec4 colour, in vec2 at)\n{\n    colour = vec4(at.x / iResolution.x, 0.25, 0.75, 0.0);\n}\n' >"$user_shaders/Aurora.glsl"
    printf 'void mainImage(out vec4 colour, in vec2 at)\n{\n    colour = vec4(undeclared, 1.0);\n}\n' >"$user_shaders/Broken.glsl"
}

# shows_within FILE R G B MIN: within 5 s the screen has at least MIN per mille of that colour
# (share_of's channels); FILE keeps the last screenshot.
shows_within() {
    local i
    for i in $(seq 1 25); do
        screenshot "$1"
        [ "$(share_of "$2" "$3" "$4" "$1")" -ge "$5" ] && return 0
        sleep 0.2
    done
    return 1
}

# Behind the icons the fourth submenu is seen as the user sees it (user-menu.png).
user_wallpapers_menu() {
    user_game || return
    start_shell exists || return
    start_game "$(dirname "$game_exe")"
    wait_for_view host || return
    open_tray_menu || return
    probe menu-keys DOWN DOWN DOWN DOWN RIGHT
    sleep 1
    screenshot "$work/menu.pnm"
    pnmcut 0 0 360 220 "$work/menu.pnm" | pnmtopng >"$work/user-menu.png"
    probe menu-keys ESCAPE ESCAPE
    probe menu-closed 5000 || fail "the menu stayed open"
    close_game
    stop_shell
}

user_wallpapers() {
    user_game || return
    start_game "$(dirname "$game_exe")"
    wait_for_view || return
    open_tray_menu_over_view || return
    # The submenu opens a moment after RIGHT: the keys for it go once it is there.
    probe menu-keys DOWN DOWN DOWN DOWN RIGHT
    probe menu-keys RETURN
    probe menu-closed 5000 || fail "the menu stayed open after a choice"
    shows_within "$work/aurora.pnm" - 64 191 900 ||
        fail "Aurora is not on screen: $(share_of - 64 191 "$work/aurora.pnm") per mille in its colours"
    pnmtopng "$work/aurora.pnm" >"$work/aurora.png"

    local attempt
    for attempt in refused greyed; do
        open_tray_menu_over_view || return
        probe menu-keys DOWN DOWN DOWN DOWN RIGHT
        probe menu-keys DOWN RETURN
        sleep 1
        probe menu-keys ESCAPE ESCAPE
        probe menu-closed 5000
        # A wallpaper that changed would have changed by now: a frame is drawn every 1/60 s.
        sleep 0.5
        screenshot "$work/after-broken.pnm"
        expect_ge "per mille still in Aurora's colours, broken file $attempt" "$(share_of - 64 191 "$work/after-broken.pnm")" 900
    done
    probe state || fail "the game ended after a file that does not build"

    # Mended, it may be chosen again, and shows.
    printf 'void mainImage(out vec4 colour, in vec2 at)\n{\n    colour = vec4(0.9, 0.1, 0.1, 1.0);\n}\n' >"$user_shaders/Broken.glsl"
    open_tray_menu_over_view || return
    probe menu-keys DOWN DOWN DOWN DOWN RIGHT
    probe menu-keys DOWN RETURN
    probe menu-closed 5000
    shows_within "$work/mended.pnm" 230 26 26 900 ||
        fail "the mended file is not on screen: $(share_of 230 26 26 "$work/mended.pnm") per mille in its red"

    # Without the files the fourth entry is the exit item again.
    rm -f "$user_shaders/Aurora.glsl" "$user_shaders/Broken.glsl"
    open_tray_menu_over_view || return
    probe menu-keys DOWN DOWN DOWN DOWN RETURN
    wait_game
    expect_eq "exit code after the fourth entry, with no files of the user's" "$?" 0
    # Broken.glsl was read when it was chosen and refused, and when it was chosen mended; its
    # greyed entry in between could not be chosen.
    expect_eq "reads of Broken.glsl" "$(grep -a 'CreateFileW' "$trace" | grep -c 'Broken\.glsl')" 2
}

# A second copy exits 0 at once and makes no window, from any directory.
second_copy() {
    start_game
    wait_for_view || return
    probe views
    local first_pid
    first_pid="$(get pid)"
    local dir rc started watch_pid
    for dir in "$game_dir" /; do
        # Counts the views all the while the second copy lives.
        WINE_TIMEOUT=60 "$wine_run" "$probe_exe" max-views 6000 2>/dev/null | tr -d '\r' >"$work/views.txt" &
        watch_pid=$!
        sleep 1
        started=$SECONDS
        (cd "$dir" && WINE_TIMEOUT=30 "$wine_run" "$game") >/dev/null 2>&1
        rc=$?
        expect_eq "exit code of a second copy started in $dir" "$rc" 0
        [ $((SECONDS - started)) -le 4 ] || fail "the second copy took $((SECONDS - started)) s to end"
        wait "$watch_pid"
        out="$(cat "$work/views.txt")"
        expect_eq "most views at once with a second copy from $dir" "$(get max_views)" 1
        probe views
        expect_eq "owner of the view" "$(get pid)" "$first_pid"
    done
    close_game
}

# WM_CLOSE or a posted quit ends the game with code 0.
ended_by() {
    start_game
    wait_for_view || return
    probe "$1" || fail "$1 found no view"
    wait_game
    expect_eq "exit code after $1" "$?" 0
}

# A copy started after the first was killed is not taken for a second copy.
restart_after_kill() {
    start_game
    wait_for_view || return
    probe kill-game || fail "could not kill the first game"
    wait_game
    start_game
    wait_for_view || return
    probe state
    expect_eq "parent" "$(get parent)" desktop
    expect_eq "maximized" "$(get zoomed)" 1
    close_game
}

# --- CPU of the game ------------------------------------------------------------

descendants() {
    local child
    for child in $(pgrep -P "$1"); do echo "$child"; descendants "$child"; done
}
# game_ticks: clock ticks (user + system) the running game.exe has used so far.
game_ticks() {
    local pid total=0 t
    for pid in $(descendants "$game_pid"); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q 'game\.exe' || continue
        t=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null) && total=$((total + t))
    done
    echo "$total"
}
# ticks_over SECONDS: what the game used in that time.
ticks_over() {
    local a b
    a=$(game_ticks)
    sleep "$1"
    b=$(game_ticks)
    echo $((b - a))
}

# cover_start MODE MS: another program's window over the desktop; returns once it is shown.
cover_pid=""
cover_start() {
    local ready="$work/cover-$1.ready"
    rm -f "$ready"
    WINE_TIMEOUT=60 "$wine_run" "$probe_exe" cover "$1" "$2" "$(winpath "$ready")" >"$work/cover-$1.txt" 2>&1 &
    cover_pid=$!
    for _ in $(seq 200); do
        [ -f "$ready" ] && return 0
        sleep 0.05
    done
    fail "the $1 window did not come up"
    return 1
}

# Another program's maximized window or its full-screen popup stops the drawing
# and closing it resumes the drawing; a small window changes nothing. One mode
# a scenario, CPU from the game's process over one-second windows.
covered() {
    local mode=$1 drawing during after
    start_game
    wait_for_view || return
    sleep 0.5
    drawing=$(ticks_over 1)
    note "drawing: $drawing ticks in 1 s"
    expect_ge "ticks while drawing" "$drawing" 10
    cover_start "$mode" 2000 || return
    sleep 0.3
    during=$(ticks_over 1)
    wait "$cover_pid"
    tr -d '\r' <"$work/cover-$mode.txt" | sed "s/^/   cover: /"
    # Within half a second of the window going the frames come again.
    sleep 0.5
    after=$(ticks_over 1)
    note "$mode: $during ticks in 1 s while it was up, $after after it went"
    if [ "$mode" = small ]; then
        [ $((during * 2)) -gt "$drawing" ] || fail "a small window stopped the drawing ($during against $drawing ticks)"
    else
        [ $((during * 5)) -lt "$drawing" ] || fail "$mode: still drawing while covered ($during against $drawing ticks)"
    fi
    [ $((after * 2)) -gt "$drawing" ] || fail "$mode: not drawing after the window went ($after against $drawing ticks)"
    close_game
}

# Two monitors (Xephyr with Xinerama on the test's X server, Wine told to ask
# Xinerama rather than XRandR): each monitor gets a view of its own, on it.
xephyr_pid=""
xephyr_host_display=""
start_two_monitors() {
    command -v Xephyr >/dev/null || { fail "Xephyr is not installed (scripts/setup)"; return 1; }
    local dfile="$work/xephyr.display"
    xephyr_host_display=$DISPLAY
    Xephyr -displayfd 3 -screen 1920x1080+0+0 -screen 1280x1024+1920+0 +xinerama -nolisten tcp -ac 3>"$dfile" \
        >"$work/xephyr.log" 2>&1 &
    xephyr_pid=$!
    for _ in $(seq 100); do [ -s "$dfile" ] && break; sleep 0.1; done
    [ -s "$dfile" ] || { fail "Xephyr did not start"; return 1; }
    # A wineserver started for another display would keep sending windows there.
    export WINEPREFIX="${WINEPREFIX:-$repo/build/wineprefix}"
    wineserver -k 2>/dev/null
    export DISPLAY=":$(cat "$dfile")"
    WINE_TIMEOUT=60 "$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /t REG_SZ /d N /f >/dev/null 2>&1
    # Wine's desktop process reads the monitors when it starts: let the one the
    # registry change started go, so that the game's sees Xinerama's heads.
    timeout 30 wineserver -w 2>/dev/null
}

# True when the probe's last answer has two views standing on the two monitors.
# A new view exists a moment before the layout has placed it, so its number
# alone says too little.
views_on_monitors() {
    [ "$(get views)" = 2 ] &&
        [ "$(printf '%s\n' "$(get view_0)" "$(get view_1)" | sort)" = \
            "$(printf '%s\n' "$(get monitor_0)" "$(get monitor_1)" | sort)" ]
}

# wait_monitor_views: about a second after the first frame each monitor has its
# view (nothing is maximized); the probe's answer is in $out.
wait_monitor_views() {
    for _ in $(seq 20); do
        out="$(WINE_TIMEOUT=30 "$wine_run" "$probe_exe" monitor-views 2>/dev/null | tr -d '\r')"
        views_on_monitors && break
        sleep 0.5
    done
    printf '%s\n' "$out" | sed 's/^/   probe monitor-views: /'
}

two_monitors() {
    start_two_monitors || return
    start_game
    wait_monitor_views
    expect_eq "monitors" "$(get monitors)" 2
    expect_eq "first monitor" "$(get monitor_0)" "1920x1080+0+0"
    expect_eq "second monitor" "$(get monitor_1)" "1280x1024+1920+0"
    expect_eq "views" "$(get views)" 2
    expect_eq "views on the monitors" "$(printf '%s\n' "$(get view_0)" "$(get view_1)" | sort | tr '\n' ' ')" \
        "1280x1024+1920+0 1920x1080+0+0 "
    # The whole Xephyr desktop, both monitors, for a look.
    screenshot "$work/desktop.pnm"
    pnmtopng "$work/desktop.pnm" >"$work/desktop.png" 2>/dev/null
    # A switch frees the old wallpaper on both monitors and draws the new one on both.
    open_tray_menu_over_view || return
    probe menu-keys DOWN DOWN DOWN RIGHT
    probe menu-keys DOWN RETURN
    probe menu-closed 5000 || fail "the menu stayed open after a choice"
    sleep 2
    probe monitor-views
    expect_eq "views after a switch" "$(get views)" 2
    close_game
    expect_eq "shaders opened" "$(opened_shaders | tr '\n' ' ')" "Solid_Bubbles.fsh Julia_Traps.fsh "
}
# The same inside the shell's host, which spans both monitors: each view is
# its child, on its own monitor.
two_monitors_embedded() {
    start_two_monitors || return
    start_shell exists || return
    start_game
    wait_monitor_views
    expect_eq "views" "$(get views)" 2
    expect_eq "parents" "$(get view_0_parent) $(get view_1_parent)" "host host"
    expect_eq "views on the monitors" "$(printf '%s\n' "$(get view_0)" "$(get view_1)" | sort | tr '\n' ' ')" \
        "1280x1024+1920+0 1920x1080+0+0 "
    close_game
}

# The newer tree with two monitors: each view is a layered child of the program
# manager on its own monitor, right below the icon view and above the shell's
# WorkerW child, so that the icons stay on top, from the start on (at 1, 2 and
# 5 s and in between, ZORDER_TIMES as in newer_tree); and so again after a
# display change, and in the new shell after a restart, with views made again.
expect_newer_tree_views() {
    local when=$1 i
    expect_eq "$when: views" "$(get views)" 2
    expect_eq "$when: views on the monitors" "$(printf '%s\n' "$(get view_0)" "$(get view_1)" | sort | tr '\n' ' ')" \
        "1280x1024+1920+0 1920x1080+0+0 "
    for i in 0 1; do
        expect_eq "$when: view $i parent" "$(get view_${i}_parent)" progman
        expect_eq "$when: view $i below the icon view" "$(get view_${i}_below_icon_view)" 1
        expect_eq "$when: view $i above the WorkerW child" "$(get view_${i}_above_worker)" 1
        expect_eq "$when: view $i layered" "$(get view_${i}_layered)" 1
    done
}
two_monitors_newer_tree() {
    local before times
    read -ra times <<<"${ZORDER_TIMES:-1000 2000 5000}"
    start_two_monitors || return
    start_shell newer || return
    zorder_start "${times[@]}"
    start_game
    wait_monitor_views
    expect_newer_tree_views "at the start"
    # A display change with the same monitors, while the Z order is watched: the views are laid
    # out again and never leave their place.
    shell_cmd resize 3200 1080
    zorder_wait
    expect_in_place "from the start, through a display change" "${times[@]}"
    probe monitor-views
    expect_newer_tree_views "after a display change"
    before="$(get view_0_hwnd) $(get view_1_hwnd)"
    shell_cmd restart 300
    for _ in $(seq 30); do
        out="$(WINE_TIMEOUT=30 "$wine_run" "$probe_exe" monitor-views 2>/dev/null | tr -d '\r')"
        views_on_monitors && [ "$(get view_0_parent) $(get view_1_parent)" = "progman progman" ] &&
            [[ " $before " != *" $(get view_0_hwnd) "* ]] && [[ " $before " != *" $(get view_1_hwnd) "* ]] && break
        sleep 0.2
    done
    printf '%s\n' "$out" | sed 's/^/   probe monitor-views: /'
    expect_newer_tree_views "after a restart"
    close_game
}

two_monitors_cleanup() {
    [ -n "$xephyr_pid" ] || return 0
    WINE_TIMEOUT=60 "$wine_run" reg delete 'HKCU\Software\Wine\X11 Driver' /v UseXRandR /f >/dev/null 2>&1
    wineserver -k 2>/dev/null
    export DISPLAY=$xephyr_host_display
    kill "$xephyr_pid" 2>/dev/null
    wait "$xephyr_pid" 2>/dev/null
    xephyr_pid=""
}

# The download as users get it: unpacked into a folder whose path has spaces
# and Chinese characters, the game draws a moving wallpaper from there and
# exits with 0 from the tray menu.
packaged() {
    local zip="${NIMBO_PACKAGE_ZIP:-}"
    [ -f "$zip" ] || { fail "no package at NIMBO_PACKAGE_ZIP='$zip'"; return; }
    local listing
    listing="$(python3 -m zipfile -l "$zip" | awk 'NR > 1 { print $1 }' | sort | tr '\n' ' ')"
    # game.exe, the read-me and a copy of the repository's Resources/.
    local want
    want="$( (printf '%s\n' NimboWallpaper/ NimboWallpaper/game.exe NimboWallpaper/README.txt
        cd "$repo" && find Resources -type d -printf 'NimboWallpaper/%p/\n' -o -type f -printf 'NimboWallpaper/%p\n') |
        sort | tr '\n' ' ')"
    expect_eq "files in the package" "$listing" "$want"
    local dir="$work/我的 壁纸 (Nimbo Wallpaper)"
    mkdir -p "$dir"
    python3 -m zipfile -e "$zip" "$dir" || { fail "could not unpack $zip"; return; }
    game="$dir/NimboWallpaper/game.exe"
    start_game "$dir/NimboWallpaper"
    wait_for_view || return
    expect_moving_wallpaper
    open_tray_menu_over_view || return
    probe menu-keys UP RETURN  # Up from nothing wraps to the last item, "&退出"
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
}

# --- the shells users have: newer tree, restarts, display changes, exit --------

# shell_cmd ARGS: drives the fake shell (restart, vanish, resize, taskbar).
shell_cmd() { probe shell "$@" || fail "could not reach the fake shell for: $*"; }
# The last "taskbar_created" tick in the shell's log.
last_broadcast() { sed -n 's/^taskbar_created //p' "$shell_log" | tail -n1; }

# zorder_start TIMES...: in the background from before the game's start, whether its views stand
# right below the icon view at each of TIMES (ms after the start) and all the while in between;
# zorder_wait then puts the answer in $out.
zorder_pid=""
zorder_start() {
    local last ready="$work/zorder.ready"
    for last in "$@"; do :; done
    rm -f "$ready"
    WINE_TIMEOUT=60 "$wine_run" "$probe_exe" zorder-start "$(winpath "$ready")" $((last + 300)) "$@" 2>/dev/null |
        tr -d '\r' >"$work/zorder.txt" &
    zorder_pid=$!
    for _ in $(seq 200); do
        [ -f "$ready" ] && return 0
        sleep 0.05
    done
    fail "the Z order watch did not start"
}
zorder_wait() {
    wait "$zorder_pid" || fail "no view for the Z order watch"
    out="$(cat "$work/zorder.txt")"
    sed 's/^/   zorder: /' "$work/zorder.txt"
}
# expect_in_place WHEN TIMES...: the last zorder answer had the views right below the icon view at
# each time and never elsewhere once they had stood there.
expect_in_place() {
    local when=$1 t
    shift
    for t in "$@"; do expect_eq "$when: right below the icon view $t ms after the start" "$(get right_below_at_$t)" 1; done
    expect_eq "$when: ever right below the icon view" "$(get ever_in_place)" 1
    expect_eq "$when: ms out of place" "$(get out_of_place_ms)" 0
}
# hold_in_place WHEN: the views stand right below the icon view now and for the next 600 ms,
# more than two of the game's checks.
hold_in_place() {
    probe zorder-hold 600
    expect_in_place "$1"
}
# wait_in_host PARENT: the view shown in its host (the older tree's worker or the program manager)
# and filling it; in the newer tree nothing maximizes the view, so that is what marks it placed.
wait_in_host() {
    if [ "$1" = host ]; then
        wait_for_view host
    else
        probe wait-placed 30000 || { fail "the view was not placed in the program manager"; return 1; }
    fi
}

# The newer tree: no top-level worker, so all five requests go out; then the view sits in the
# program manager right below its icon view, above the shell's WorkerW child, a layered child
# window, first at its own size and about a second later filling the program manager's client
# area without ever rising above the icons: checked at 1, 2 and 5 s after the start and all the
# way in between (ZORDER_TIMES, in ms, to look longer).
newer_tree() {
    local times
    read -ra times <<<"${ZORDER_TIMES:-1000 2000 5000}"
    start_shell newer || return
    zorder_start "${times[@]}"
    start_game
    zorder_wait
    expect_in_place "from the start" "${times[@]}"
    expect_eq "size when it entered the program manager" "$(get size_when_placed)" 960x640
    expect_ge "ms from its placement to filling the program manager" "$(get fill_after_ms)" 500
    expect_eq "0x052C requests" "$(shell_requests)" 5
    probe newer-tree
    expect_eq "parent" "$(get parent)" progman
    expect_eq "right below the icon view" "$(get below_icon_view)" 1
    expect_eq "window below the view" "$(get above)" WorkerW
    expect_eq "layered" "$(get layered)" 1
    expect_eq "a child window" "$(get child_style)" 1
    # Filled by SetWindowPos: a maximize is a show command that activates the window.
    expect_eq "maximized" "$(get zoomed)" 0
    expect_eq "rectangle" "$(get rect)" "$(get progman_client)"
    probe tray-icons
    expect_eq "tray icons" "$(get tray_icons)" 1
    close_game
}

# Restarts in a row (RESTARTS, default 2), in either tree: each time the shell destroys its
# windows (the view goes with them), is absent for a second, comes back and
# broadcasts "TaskbarCreated"; the view is back in the new host, shown and
# filling it, within 3 s of the broadcast, with one tray icon. Then a
# broadcast with the same shell (a DPI change) keeps the view, and a real
# click on the tray icon opens the menu, whose exit ends the game with 0.
shell_restarts() {
    local mode=$1 parent=$2
    local restarts=${RESTARTS:-2} round view broadcast placed ms times=""
    start_shell "$mode" || return
    start_game
    wait_in_host "$parent" || return
    probe state
    view="$(get hwnd)"
    for round in $(seq "$restarts"); do
        shell_cmd restart 1000
        probe wait-placed 8000 "$view" || { fail "restart $round: the view is not back behind the icons"; return; }
        placed="$(get placed_tick)"
        expect_eq "restart $round: parent" "$(get parent)" "$parent"
        expect_eq "restart $round: rectangle" "$(get rect)" "$(get parent_rect)"
        view="$(get hwnd)"
        broadcast="$(last_broadcast)"
        ms=$((placed - broadcast))
        note "restart $round: back behind the icons ${ms} ms after the broadcast"
        times="$times $ms"
        [ "$ms" -le 3000 ] || fail "restart $round: ${ms} ms from the broadcast to the host"
        [ "$parent" != progman ] || hold_in_place "restart $round"
        probe tray-icons
        expect_eq "restart $round: tray icons" "$(get tray_icons)" 1
    done
    note "ms from broadcast to host:$times (median $(printf '%s\n' $times | sort -n | sed -n "$(( (restarts + 1) / 2 ))p"))"

    shell_cmd taskbar
    sleep 1
    probe state
    expect_eq "view after a broadcast with the same shell" "$(get hwnd)" "$view"
    expect_eq "parent after a broadcast with the same shell" "$(get parent)" "$parent"
    probe tray-icons
    expect_eq "tray icons after a broadcast with the same shell" "$(get tray_icons)" 1
    [ "$parent" != progman ] || hold_in_place "after a broadcast with the same shell"

    open_tray_menu || return
    probe menu-keys UP RETURN
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
}

# The shell comes back without a place for the view: the view made again
# (hidden while the shell was away) is shown top-level, as at a start without
# a host, and draws the running wallpaper, moving; its tray menu works.
rebuilt_view_top_level() {
    start_shell exists || return
    start_game
    wait_for_view host || return
    shell_cmd restart-bare 500
    for _ in $(seq 100); do
        probe state >/dev/null
        [ "$(get parent)" = desktop ] && [ "$(get visible)" = 1 ] && [ "$(get zoomed)" = 1 ] && break
        sleep 0.1
    done
    probe state
    expect_eq "parent of the view made again" "$(get parent)" desktop
    expect_eq "shown" "$(get visible)" 1
    expect_eq "rectangle" "$(get rect)" "$(get parent_rect)"
    expect_moving_wallpaper
    probe tray-icons
    expect_eq "tray icons" "$(get tray_icons)" 1
    open_tray_menu_over_view || return
    probe menu-keys UP RETURN
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
}

# While the view made again waits hidden for the shell (here absent for 4 s),
# nothing is drawn into it: the game's CPU falls as when it is covered, and
# comes back once the view is behind the icons of the new shell.
rebuilt_view_waits() {
    local drawing during after
    start_shell exists || return
    start_game
    wait_for_view host || return
    probe state
    sleep 0.5
    drawing=$(ticks_over 1)
    shell_cmd restart 4000
    # The loss is seen within 250 ms, and the new view made at once.
    sleep 1.5
    during=$(ticks_over 1.5)
    probe wait-placed 8000 "$(get hwnd)" || { fail "the view is not back behind the icons"; return; }
    sleep 0.5
    after=$(ticks_over 1)
    note "ticks: $drawing in 1 s drawing, $during in 1.5 s waiting for the shell, $after in 1 s after"
    [ $((during * 5)) -lt $((drawing * 3 / 2)) ] || fail "still drawing while waiting ($during in 1.5 s against $drawing in 1 s)"
    [ $((after * 2)) -gt "$drawing" ] || fail "not drawing once back ($after against $drawing ticks)"
    close_game
}

# A new desktop size (WM_DISPLAYCHANGE, the host resized): the view fits its host again within a
# second, and is the same view, still maximized in the older tree, still right below the icon
# view in the newer one.
display_change() {
    local mode=$1 parent=$2 view resized fitted
    start_shell "$mode" || return
    start_game
    wait_in_host "$parent" || return
    probe state
    view="$(get hwnd)"
    shell_cmd resize 1280 720
    probe wait-fit 5000 1280 720 || fail "the view did not fit its resized host"
    fitted="$(get fit_tick)"
    resized="$(sed -n 's/^resized 1280x720 //p' "$shell_log")"
    note "fitted $((fitted - resized)) ms after the resize"
    [ $((fitted - resized)) -le 1000 ] || fail "$((fitted - resized)) ms from the resize to the fit"
    probe state
    expect_eq "the same view after the resize" "$(get hwnd)" "$view"
    expect_eq "parent after the resize" "$(get parent)" "$parent"
    if [ "$parent" = host ]; then
        expect_eq "still maximized" "$(get zoomed)" 1
    else
        hold_in_place "after the resize"
    fi
    close_game
}

# After the end the shell is asked to paint the user's wallpaper again
# (WM_SETTINGCHANGE with SPI_SETDESKWALLPAPER, once the view is gone), and the
# setting stays as it was.
wallpaper_value() {
    WINEDEBUG=-all timeout 60 wine reg query 'HKCU\Control Panel\Desktop' /v Wallpaper 2>/dev/null |
        tr -d '\r' | sed -n 's/^ *Wallpaper *REG_SZ *//p'
}
set_wallpaper_value() {
    WINEDEBUG=-all timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v Wallpaper /t REG_SZ /d "$1" /f \
        >/dev/null 2>&1 || fail "could not set the wallpaper value"
}
# A 2 x 2 bitmap of 24 bits per pixel.
write_bitmap() {
    python3 - "$1" <<'EOF'
import struct, sys
rows = b"".join(b"\x20\x80\xc0" * 2 + b"\0\0" for _ in range(2))
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + rows)
EOF
}
repaint_after_exit() {
    local original
    original="$(wallpaper_value)"
    repaint_with_own_wallpaper
    set_wallpaper_value "$original"  # the prefix is shared by every test
}
repaint_with_own_wallpaper() {
    local before after
    # A wallpaper of the user's own, so that a changed or emptied value shows.
    write_bitmap "$work/own-wallpaper.bmp"
    set_wallpaper_value "$(winpath "$work/own-wallpaper.bmp")"
    before="$(wallpaper_value)"
    expect_eq "the user's wallpaper before the start" "$before" "$(winpath "$work/own-wallpaper.bmp")"
    start_shell exists || return
    start_game
    wait_for_view host || return
    expect_eq "settings changes while running" "$(grep -c '^WM_SETTINGCHANGE 20 ' "$shell_log")" 0
    close_game
    for _ in $(seq 50); do
        grep -q '^WM_SETTINGCHANGE 20 ' "$shell_log" && break
        sleep 0.1
    done
    cat "$shell_log"
    expect_eq "repaint request after the end" "$(grep '^WM_SETTINGCHANGE 20 ' "$shell_log")" "WM_SETTINGCHANGE 20 view=0"
    after="$(wallpaper_value)"
    expect_eq "the user's wallpaper setting" "$after" "$before"
}

# The shell goes and does not come back: the game (built with a 2 s wait in
# place of 30 s) ends with 0, and a new copy can start, the mutex being free.
no_shell_returns() {
    start_shell exists || return
    game_exe="$game_dir/game_short_wait.exe"
    start_game
    wait_for_view host || return
    shell_cmd vanish
    local started=$SECONDS
    wait_game
    expect_eq "exit code when no shell comes back" "$?" 0
    [ $((SECONDS - started)) -le 10 ] || fail "the game took $((SECONDS - started)) s to end"
    game_exe=""
    start_game
    wait_for_view || return
    close_game
}

require_no_game
case "$scenario" in
    embedded) embedded exists 0 ;;
    embedded_after_request) embedded after-first 1 ;;
    two_hosts) shell_layout two host 1/2 0 ;;
    foreign_workers) shell_layout foreign desktop - 5 ;;
    never_a_host) shell_layout never desktop - 5 ;;
    tray_menu) tray_menu ;;
    exit_with_shell) exit_with_shell ;;
    no_shell) no_shell ;;
    other_directory) no_shell / ;;
    menu_without_shell) menu_without_shell ;;
    user_wallpapers_menu) user_wallpapers_menu ;;
    user_wallpapers) user_wallpapers ;;
    second_copy) second_copy ;;
    close_message) ended_by close-view ;;
    posted_quit) ended_by post-quit ;;
    restart_after_kill) restart_after_kill ;;
    newer_tree) newer_tree ;;
    shell_restarts) shell_restarts exists host ;;
    shell_restarts_newer_tree) shell_restarts newer progman ;;
    display_change) display_change exists host ;;
    display_change_newer_tree) display_change newer progman ;;
    repaint_after_exit) repaint_after_exit ;;
    no_shell_returns) no_shell_returns ;;
    rebuilt_view_top_level) rebuilt_view_top_level ;;
    rebuilt_view_waits) rebuilt_view_waits ;;
    packaged) packaged ;;
    covered_maximized) covered maximized ;;
    covered_fullscreen) covered fullscreen ;;
    covered_small) covered small ;;
    two_monitors) two_monitors ;;
    two_monitors_embedded) two_monitors_embedded ;;
    two_monitors_newer_tree) two_monitors_newer_tree ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$scenario: $failures check(s) failed" >&2
    exit 1
fi
echo "$scenario: passed"
