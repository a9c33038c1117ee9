#!/usr/bin/env bash
# nimbo-wallpaper's CPU on an X11 desktop: Xvfb with openbox and the x11 tier's two monitors, L
# (800 x 600) and R (1120 x 600), both showing Solid_Bubbles, the wallpaper game.exe starts with.
# Three phases of BENCH_SECONDS (default 10) each:
#   drawing   both monitors drawn, 60 frames a second each
#   one       a window maximized over L: L is paused, R goes on
#   both      a window maximized over each: nothing is drawn, and the wallpaper must then sleep
#             in ppoll with no timeout (read from /proc/PID/syscall)
# For each: the wallpaper's CPU (all its threads, llvmpipe's included) from /proc/PID/stat, the
# frames of each monitor from `query`, its wake-ups from /proc/PID/status, and Xvfb's CPU beside it.
#   bench/x11_cpu.sh [nimbo-wallpaper]     default build/linux/posix/nimbo-wallpaper
# LP_NUM_THREADS passes through; `taskset -c 0,1 bench/x11_cpu.sh` imitates two cores.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
nimbo="${1:-$repo/build/linux/posix/nimbo-wallpaper}"
seconds="${BENCH_SECONDS:-10}"
threads="${LP_NUM_THREADS:-}"
source "$repo/tests/x11/session.sh"
# The tests' two llvmpipe threads are not the benchmark's: it takes what it is given.
llvmpipe_threads="$threads"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
wakeups() { awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ { n += $2 } END { print n }' /proc/$1/task/*/status; }

# measure NAME
measure() {
    local name="$1" l0 l1 r0 r1 w0 w1 t0 t1 x0 x1 hz
    l0="$(frames L)"; r0="$(frames R)"; w0="$(wakeups "$wallpaper_pid")"
    t0="$(ticks "$wallpaper_pid")"; x0="$(ticks "$xvfb_pid")"
    sleep "$seconds"
    t1="$(ticks "$wallpaper_pid")"; x1="$(ticks "$xvfb_pid")"
    w1="$(wakeups "$wallpaper_pid")"; l1="$(frames L)"; r1="$(frames R)"
    hz="$(getconf CLK_TCK)"
    awk -v n="$name" -v s="$seconds" -v t=$((t1 - t0)) -v x=$((x1 - x0)) -v l=$((l1 - l0)) -v r=$((r1 - r0)) \
        -v w=$((w1 - w0)) -v hz="$hz" \
        'BEGIN { printf "%-8s wallpaper %.3f cores (%.2f s CPU in %d s), L %.1f R %.1f frames/s, %.1f wake-ups/s; Xvfb %.3f cores\n",
                 n, t / hz / s, t / hz, s, l / s, r / s, w / s, x / hz / s }'
}

# maximized_over +X+Y: an xlogo there, maximized over the monitor it is on.
maximized_over() {
    start_client "cover$1" xlogo -geometry "200x100$1" -title "cover$1"
    wait_for 10 in_session wmctrl -r "cover$1" -b add,maximized_vert,maximized_horz || fail "cannot maximize cover$1"
}

paused() { [ "$(state "$1")" = paused ]; }

prefix=""
[ -n "$threads" ] && prefix="LP_NUM_THREADS=$threads "
affinity=$(taskset -pc $$ | sed 's/.*: //')
[ "$affinity" != "0-$(($(nproc --all) - 1))" ] && prefix="${prefix}taskset -c $affinity "
echo "== x11_cpu: nimbo-wallpaper, Solid_Bubbles on two monitors (800x600, 1120x600) of an Xvfb with openbox"
echo "command: ${prefix}bench/x11_cpu.sh $nimbo"

desktop
start_wallpaper
sleep 2  # past the first frames' shader compile
measure drawing
maximized_over +100+100
wait_for 10 paused L || fail "L did not pause under a maximized window"
measure one
maximized_over +1000+100
wait_for 10 paused R || fail "R did not pause under a maximized window"
measure both
# The wait: ppoll (271 on x86-64) with a null timeout, its fourth field.
read -r call _ _ timeout _ <"/proc/$wallpaper_pid/syscall"
if [ "$call" = 271 ] && [ "$timeout" = 0x0 ]; then
    echo "both     the wallpaper sleeps in ppoll with no timeout"
else
    echo "both     the wallpaper is not asleep in ppoll without a timeout: /proc/PID/syscall says $(cat "/proc/$wallpaper_pid/syscall")"
fi
