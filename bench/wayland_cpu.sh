#!/usr/bin/env bash
# nimbo-wallpaper's CPU on a Wayland desktop, in a headless sway (run as root: sway runs as a user
# of its own, as in the wayland test tier). Three phases of BENCH_SECONDS (default 10) each on
# one 1920x1080 output showing Solid_Bubbles, the wallpaper game.exe starts with:
#   drawing   the wallpaper on screen, paced by the compositor's frame callbacks
#   hidden    a full-screen window over the output: the compositor sends no frame callbacks
#   idle      the same, while the command line asks `query` once a second
# For each: the wallpaper's CPU (all its threads, llvmpipe's included) from /proc/PID/stat, its
# frames from `query`, its wake-ups from /proc/PID/status, and sway's CPU beside it.
#   bench/wayland_cpu.sh [nimbo-wallpaper]     default build/linux/posix/nimbo-wallpaper
# LP_NUM_THREADS passes through; `taskset -c 0,1 bench/wayland_cpu.sh` imitates two cores.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
nimbo="${1:-$repo/build/linux/posix/nimbo-wallpaper}"
program="$nimbo"  # session.sh runs a copy of it
seconds="${BENCH_SECONDS:-10}"
threads="${LP_NUM_THREADS:-}"
source "$repo/tests/wayland/session.sh"
# The tests' two llvmpipe threads are not the benchmark's: it takes what it is given.
llvmpipe_threads="$threads"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
wakeups() { awk '/^voluntary_ctxt_switches|^nonvoluntary_ctxt_switches/ { n += $2 } END { print n }' /proc/$1/task/*/status; }

# measure NAME [EVERY-SECOND-COMMAND]
measure() {
    local name="$1" f0 f1 w0 w1 t0 t1 s0 s1 i
    shift
    f0="$(frames HEADLESS-1)"; w0="$(wakeups "$wallpaper_pid")"
    t0="$(ticks "$wallpaper_pid")"; s0="$(ticks "$sway_pid")"
    for ((i = 0; i < seconds; i++)); do
        sleep 1
        [ $# -eq 0 ] || "$@" >/dev/null
    done
    t1="$(ticks "$wallpaper_pid")"; s1="$(ticks "$sway_pid")"
    w1="$(wakeups "$wallpaper_pid")"; f1="$(frames HEADLESS-1)"
    local hz
    hz="$(getconf CLK_TCK)"
    awk -v n="$name" -v s="$seconds" -v t=$((t1 - t0)) -v sw=$((s1 - s0)) -v f=$((f1 - f0)) -v w=$((w1 - w0)) -v hz="$hz" \
        'BEGIN { printf "%-8s wallpaper %.3f cores (%.2f s CPU in %d s), %.1f frames/s, %.1f wake-ups/s; sway %.3f cores\n",
                 n, t / hz / s, t / hz, s, f / s, w / s, sw / hz / s }'
}

prefix=""
[ -n "$threads" ] && prefix="LP_NUM_THREADS=$threads "
affinity=$(taskset -pc $$ | sed 's/.*: //')
[ "$affinity" != "0-$(($(nproc --all) - 1))" ] && prefix="${prefix}taskset -c $affinity "
echo "== wayland_cpu: nimbo-wallpaper, Solid_Bubbles on one 1920x1080 headless sway output"
echo "command: ${prefix}bench/wayland_cpu.sh $program"

start_sway main 'output HEADLESS-1 mode 1920x1080'
sway_pid="${session_pids[-1]}"
start_wallpaper
sleep 2  # past the first frames' shader compile
measure drawing
sway_msg 'exec foot --fullscreen sleep 600' >/dev/null
paused() { [ "$(state HEADLESS-1)" = paused ]; }
wait_for 10 paused || fail "the output did not pause under a full-screen window"
measure hidden
measure idle as_user "$nimbo" query
