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
start_game() {
    local dir="${1:-$game_dir}"
    games=$((games + 1))
    trace="$work/game-$games.trace"
    (cd "$dir" && WINEDEBUG=-all,trace+file WINE_TIMEOUT=120 exec "$wine_run" "$game") >/dev/null 2>"$trace" &
    game_pid=$!
}
# wait_game: the exit code of the last game started.
wait_game() {
    local rc
    wait "$game_pid"
    rc=$?
    game_pid=""
    return $rc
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
trap cleanup EXIT

# --- pictures -----------------------------------------------------------------

screenshot() { xwd -root -silent | xwdtopnm 2>/dev/null | pamdepth 255 >"$1"; }

# picture_stats A.pnm [B.pnm]: the distinct colours of A, and the share of
# pixels that differ between A and B.
picture_stats() {
    python3 - "$@" <<'EOF'
import sys

def read_pnm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", fields
    return int(fields[1]), int(fields[2]), data[pos + 1:]

w, h, a = read_pnm(sys.argv[1])
print("colours=%d" % len({a[i:i + 3] for i in range(0, len(a), 3)}))
if len(sys.argv) > 2:
    _, _, b = read_pnm(sys.argv[2])
    changed = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])
    print("changed_permille=%d" % (1000 * changed // (w * h)))
EOF
}

# --- checks -------------------------------------------------------------------

expect_eq() { [ "$2" = "$3" ] || fail "$1: expected '$3', got '$2'"; }
expect_ge() { [ -n "$2" ] && [ "$2" -ge "$3" ] || fail "$1: expected at least $3, got '$2'"; }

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
    sleep 1
    screenshot "$work/first.pnm"
    sleep 1
    screenshot "$work/second.pnm"
    pnmtopng "$work/second.pnm" >"$work/wallpaper.png"
    out="$(picture_stats "$work/first.pnm" "$work/second.pnm")"
    echo "   $out" | tr '\n' ' '; echo
    expect_ge "colours on screen" "$(get colours)" 100
    expect_ge "per mille of pixels changed in a second" "$(get changed_permille)" 10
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
    probe menu-keys DOWN DOWN DOWN RIGHT DOWN RETURN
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
    sleep 1
    screenshot "$work/first.pnm"
    sleep 1
    screenshot "$work/second.pnm"
    pnmtopng "$work/second.pnm" >"$work/wallpaper.png"
    out="$(picture_stats "$work/first.pnm" "$work/second.pnm")"
    echo "   $out" | tr '\n' ' '; echo
    expect_ge "colours on screen" "$(get colours)" 100
    expect_ge "per mille of pixels changed in a second" "$(get changed_permille)" 10
    open_tray_menu_over_view || return
    probe menu-keys UP RETURN  # Up from nothing wraps to the last item, "&退出"
    wait_game
    expect_eq "exit code after the exit item" "$?" 0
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
    second_copy) second_copy ;;
    close_message) ended_by close-view ;;
    posted_quit) ended_by post-quit ;;
    restart_after_kill) restart_after_kill ;;
    packaged) packaged ;;
    *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac

if [ "$failures" -ne 0 ]; then
    echo "$scenario: $failures check(s) failed" >&2
    exit 1
fi
echo "$scenario: passed"
