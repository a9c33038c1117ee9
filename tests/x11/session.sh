# Sourced by the x11 tier and its benchmarks: an X server of its own (Xvfb, which keeps the
# monitors made with `xrandr --setmonitor` only with -noreset), openbox on it, a private
# XDG_RUNTIME_DIR, and helpers to run nimbo-wallpaper, other programs and screenshots there.
# Everything started here is ended by its pid when the script exits.

session_pids=()
work="$(mktemp -d /tmp/nimbo-x11.XXXXXX)"
runtime="$work/run"
mkdir -m 700 "$runtime"

end_session() {
    local i
    # Newest first: the programs before their window manager, the server last.
    for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do
        kill "${session_pids[i]}" 2>/dev/null || true
        wait "${session_pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap end_session EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "-- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

# wait_for SECONDS CMD...: polls CMD every 50 ms until it succeeds.
wait_for() {
    local limit=$(($1 * 20)) i
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# in_session CMD...: CMD on this session's display, with nothing of the caller's desktop.
# `(exec_in_session CMD) &` starts it in the background with $! as its own pid.
llvmpipe_threads=2
in_session() { (exec_in_session "$@"); }
exec_in_session() {
    exec env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" DISPLAY="$DISPLAY" \
        MESA_SHADER_CACHE_DISABLE=true ${llvmpipe_threads:+LP_NUM_THREADS=$llvmpipe_threads} \
        ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
        ${LSAN_OPTIONS:+LSAN_OPTIONS=$LSAN_OPTIONS} "$@"
}

# start_client NAME CMD...: another program in the background, its pid in $client_pid and its
# output in NAME.log.
start_client() {
    local name="$1"
    shift
    (exec_in_session "$@") >"$work/$name.log" 2>&1 &
    client_pid=$!
    session_pids+=("$client_pid")
}

# start_x [WIDTHxHEIGHT]: an Xvfb on a display it picks itself, in $DISPLAY.
start_x() {
    local size="${1:-1920x600}"
    : >"$work/display"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${size}x24" 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    session_pids+=("$xvfb_pid")
    numbered() { grep -q '^[0-9][0-9]*$' "$work/display"; }
    wait_for 10 numbered || fail "Xvfb did not start"
    DISPLAY=":$(head -n1 "$work/display")"
}

# two_monitors: L (800 x 600) and R (1120 x 600) side by side, as RandR 1.5 monitors.
two_monitors() {
    in_session xrandr --setmonitor L 800/210x600/160+0+0 screen >/dev/null || fail "xrandr --setmonitor L"
    in_session xrandr --setmonitor R 1120/300x600/160+800+0 none >/dev/null || fail "xrandr --setmonitor R"
}

start_openbox() {
    start_client openbox openbox --sm-disable
    # Openbox names itself on the root early in its start; a window mapped before it has taken in
    # the windows already there (and published the list of them) may never be managed.
    managed() {
        in_session xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' &&
            ! in_session xprop -root _NET_CLIENT_LIST | grep -q 'not found'
    }
    wait_for 10 managed || fail "openbox did not start"
}

# start_i3: i3 with a configuration of its own: no bar, no first-run wizard.
start_i3() {
    printf '# i3 config file (v4)\nfont pango:monospace 8\n' >"$work/i3.config"
    start_client i3 i3 -c "$work/i3.config"
    managed() { in_session xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
    wait_for 10 managed || fail "i3 did not start"
}

# desktop: Xvfb, the two monitors and openbox.
desktop() {
    start_x
    two_monitors
    start_openbox
}

# start_wallpaper [PROGRAM]: the wallpaper in the background, its pid in $wallpaper_pid.
start_wallpaper() {
    start_client wallpaper "${1:-$nimbo}"
    wallpaper_pid=$client_pid
    wait_for 10 in_session "$nimbo" query || fail "nimbo-wallpaper did not answer"
}

# query_field MONITOR N: field N of the monitor's line of `query`.
query_field() {
    in_session "$nimbo" query | awk -v m="$1" -v n="$2" '$1 == m { print $n }'
}
frames() { query_field "$1" 5; }
state() { query_field "$1" 3; }
drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }

# capture LEFT TOP WIDTH HEIGHT FILE: that part of the screen as a binary PPM.
capture() {
    in_session xwd -root -silent | xwdtopnm 2>/dev/null | pamcut -left "$1" -top "$2" -width "$3" -height "$4" |
        pamdepth 255 >"$5" || fail "cannot capture the screen"
}
