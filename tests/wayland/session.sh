# Sourced by the Wayland tier: a headless sway of its own for one test case,
# run as an unprivileged user (sway refuses root) with a private
# XDG_RUNTIME_DIR, and helpers to run nimbo-wallpaper, swaymsg and grim in it.
# Everything started here is ended by its pid when the case exits.
#
# The test user may not be able to enter the checkout (a clone under a
# `mktemp -d` folder, or in /root, both 0700), so nothing of it runs from
# there: $nimbo is replaced by a copy, with its Resources/, in this session's
# own folder (copy_program does the same for any other program), and the test
# user's commands start in that folder.

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the Wayland tier runs as root, to run sway as its own user"
    exit 77
fi

# The compositor, grim and their clients make their buffers with shm_open, in
# /dev/shm. Where only root may write there (a chroot whose /dev is a plain
# bind of the host's, a bare container), the case runs again in a mount
# namespace of its own with a private tmpfs on /dev/shm, which ends with it.
# The tmpfs is mounted only once the mount under it no longer propagates
# anywhere: in a chroot / is no mount point, so /dev is made private instead.
if [ -z "$(find /dev/shm -maxdepth 0 -perm -0003 2>/dev/null)" ] && [ -z "${NIMBO_WAYLAND_OWN_SHM:-}" ]; then
    exec unshare --mount --propagation unchanged env NIMBO_WAYLAND_OWN_SHM=1 bash -c '
        { mount --make-rprivate / 2>/dev/null || mount --make-rprivate /dev; } &&
            mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs /dev/shm || exit 1
        exec bash "$@"' bash "$0" "$@"
fi

test_user=nimbo-wltest
session_pids=()
work="$(mktemp -d /tmp/nimbo-wayland.XXXXXX)"
chmod 755 "$work"
runtime="$work/run"

end_session() {
    local pid
    for pid in "${session_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${session_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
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

id "$test_user" >/dev/null 2>&1 ||
    useradd --system --no-create-home --shell /usr/sbin/nologin "$test_user" 2>/dev/null ||
    id "$test_user" >/dev/null || fail "cannot make the user $test_user"
install -d -m 700 -o "$test_user" -g "$test_user" "$runtime"

# copy_program PROGRAM: PROGRAM and the Resources/ beside it, copied into a
# folder of their own under $work that everyone may read; prints the copy.
copy_program() {
    local dir="$work/copy-of-$(basename "$1")"
    [ -x "$1" ] || fail "no program at $1"
    [ -d "$(dirname "$1")/Resources" ] || fail "no Resources beside $1"
    mkdir -p "$dir" && cp "$1" "$dir/" && cp -r "$(dirname "$1")/Resources" "$dir/" &&
        chmod -R a+rX "$dir" || fail "cannot copy $1 and its Resources into $dir"
    printf '%s\n' "$dir/$(basename "$1")"
}
if [ -n "${nimbo:-}" ]; then
    nimbo="$(copy_program "$nimbo")" || exit 1
fi

# as_user CMD...: CMD as the test user in this session's environment (and user_env's words).
# `(exec_as_user CMD) &` starts it in the background with $! as its own pid.
llvmpipe_threads=2
user_env=()
as_user() { (exec_as_user "$@"); }
exec_as_user() {
    cd "$work" || exit 1
    exec setpriv --reuid="$test_user" --regid="$test_user" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" \
        WAYLAND_DISPLAY="${display:-wayland-0}" SWAYSOCK="${swaysock:-}" \
        MESA_SHADER_CACHE_DISABLE=true ${llvmpipe_threads:+LP_NUM_THREADS=$llvmpipe_threads} "${user_env[@]}" "$@"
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

# start_sway NAME CONFIG-LINES...: a headless sway (or one nested in the current
# session when NESTED_IN is set to its display), its display in $display.
start_sway() {
    local name="$1" config="$work/$1.config" line
    shift
    printf 'xwayland disable\n' >"$config"
    for line in "$@"; do printf '%s\n' "$line" >>"$config"; done
    chmod 644 "$config"
    local before
    before="$(ls "$runtime")"
    (cd "$work" && exec setpriv --reuid="$test_user" --regid="$test_user" --clear-groups \
        env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$runtime" \
        ${outer_display:+WAYLAND_DISPLAY=$outer_display} \
        WLR_BACKENDS="${backend:-headless}" WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        ${wl_outputs:+WLR_WL_OUTPUTS=$wl_outputs} \
        sway -c "$config") >"$work/$name.log" 2>&1 &
    local pid=$!
    session_pids+=("$pid")
    sway_socket() { ls "$runtime"/sway-ipc.*."$pid".sock 2>/dev/null | head -n1 | grep -q .; }
    wait_for 10 sway_socket || fail "sway $name did not start"
    swaysock="$(ls "$runtime"/sway-ipc.*."$pid".sock | head -n1)"
    display="$(comm -13 <(printf '%s\n' "$before") <(ls "$runtime") | grep -E '^wayland-[0-9]+$' | head -n1)"
    [ -n "$display" ] || fail "sway $name made no display"
}

# start_weston: a headless weston, a compositor without layer-shell, on the display "weston-0".
start_weston() {
    (exec_as_user weston --backend=headless-backend.so --socket=weston-0 --idle-time=0) >"$work/weston.log" 2>&1 &
    session_pids+=($!)
    wait_for 10 test -S "$runtime/weston-0" || fail "weston did not start"
}

sway_msg() { as_user swaymsg "$@"; }

# start_wallpaper [PROGRAM [OPTION...]]: the wallpaper in the background, its pid in $wallpaper_pid.
start_wallpaper() {
    local program="${1:-$nimbo}"
    shift || true
    (exec_as_user "$program" "$@") >"$work/wallpaper.log" 2>&1 &
    wallpaper_pid=$!
    session_pids+=("$wallpaper_pid")
    wait_for 10 as_user "$nimbo" query || fail "nimbo-wallpaper did not answer"
}

# frames OUTPUT: the frames drawn on OUTPUT so far, from query.
frames() {
    as_user "$nimbo" query | awk -v o="$1" '$1 == o { print $5 }'
}

# state OUTPUT: drawing or paused, from query.
state() {
    as_user "$nimbo" query | awk -v o="$1" '$1 == o { print $3 }'
}

# capture OUTPUT FILE: the output's picture as a binary PPM.
capture() {
    as_user grim -t ppm -o "$1" - >"$2" || fail "grim could not capture $1"
}
