#!/usr/bin/env bash
# nimbo-wallpaper while a same-user process streams bytes at its control socket, in a headless
# sway (run as root: sway runs as a user of its own, as in the wayland test tier). One 1280x720
# output showing Solid_Bubbles; three phases of BENCH_SECONDS (default 6) each:
#   quiet      nobody streams
#   stream-1   one writer sends 256 KiB blocks on one connection, and connects again whenever
#              it is hung up on
#   stream-4   the same with four writers on each connection (one writer alone can be outpaced)
# For each: frames per second on the output (from query's counts at the phase's ends), and the
# wall time of five `nimbo-wallpaper query` runs (with their exit codes when they fail). Last, the
# time from a TERM sent 1.5 s into a stream-4 to the wallpaper's end, three times.
#   bench/wayland_stream.sh [nimbo-wallpaper ...]   default build/linux/posix/nimbo-wallpaper
# Several programs are measured one after the other, each in a sway of its own.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -gt 1 ]; then
    for program in "$@"; do bash "${BASH_SOURCE[0]}" "$program"; done
    exit 0
fi
nimbo="${1:-$repo/build/linux/posix/nimbo-wallpaper}"
seconds="${BENCH_SECONDS:-6}"
source "$repo/tests/wayland/session.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# queries: five timed queries, as "12 ms" or "5003 ms (exit 4)".
queries() {
    local i t0 rc times=()
    for i in 1 2 3 4 5; do
        t0=$(now_ms)
        as_user "$nimbo" query >/dev/null 2>&1
        rc=$?
        times+=("$(($(now_ms) - t0)) ms$([ "$rc" -eq 0 ] || echo " (exit $rc)")")
    done
    local IFS=,
    echo "${times[*]}"
}

# count: frames on HEADLESS-1, retried until a query gets through.
count() {
    local n
    for _ in $(seq 100); do
        n="$(frames HEADLESS-1)"
        [ -n "$n" ] && { echo "$n"; return; }
    done
    echo 0
}

# streamer WRITERS: writers on one connection, sending for good; each connects again on its own
# when it is hung up on.
streamer() {
    (exec_as_user python3 -c '
import os, socket, sys, time
def connect():
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    return s
s = connect()
first = os.getpid()
for _ in range(int(sys.argv[2]) - 1):
    if os.fork() == 0:
        break
zeros = bytes(262144)
while first in (os.getpid(), os.getppid()):
    try:
        s.send(zeros)
    except OSError:
        s.close()
        time.sleep(0.001)
        try:
            s = connect()
        except OSError:
            pass
' "$runtime/nimbo-wallpaper/$display.sock" "$1") >/dev/null 2>&1 &
    streamer_pid=$!
    session_pids+=("$streamer_pid")
}

measure() {
    local name="$1" f0 f1 t0 t1 times
    f0="$(count)"; t0=$(now_ms)
    sleep "$seconds"
    times="$(queries)"
    f1="$(count)"; t1=$(now_ms)
    awk -v n="$name" -v f=$((f1 - f0)) -v ms=$((t1 - t0)) -v q="$times" \
        'BEGIN { printf "%-9s %5.1f frames/s (%d in %.1f s); query: %s\n", n, f / (ms / 1000), f, ms / 1000, q }'
}

echo "== wayland_stream: $nimbo"
echo "command: bench/wayland_stream.sh $nimbo"
start_sway main 'output HEADLESS-1 mode 1280x720'
start_wallpaper
sleep 2
measure quiet
streamer 1
sleep 0.5
measure stream-1
kill "$streamer_pid" 2>/dev/null
sleep 0.5
streamer 4
sleep 0.5
measure stream-4
kill "$streamer_pid" 2>/dev/null
# A TERM sent 1.5 s into a stream-4, three times, each to a wallpaper of its own.
terms=()
for round in 1 2 3; do
    if [ "$round" -gt 1 ]; then
        start_wallpaper
        sleep 1
    fi
    streamer 4
    sleep 1.5
    t0=$(now_ms)
    kill -TERM "$wallpaper_pid"
    wait "$wallpaper_pid"
    rc=$?
    terms+=("$(($(now_ms) - t0)) ms$([ "$rc" -eq 0 ] || echo " (exit $rc)")")
    kill "$streamer_pid" 2>/dev/null
    sleep 0.5
done
echo "TERM while streaming: ended after $(IFS=,; echo "${terms[*]}")"
