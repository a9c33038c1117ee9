#!/usr/bin/env bash
# Start-up to the first frame on every output of nimbo-wallpaper builds, side by side on one
# headless sway with two outputs (1920x1080 and 1280x1024), showing the start wallpaper
# (Solid_Bubbles): each program started ROUNDS times, the programs interleaved, timed from its start
# to the first `query` that shows a frame drawn on both outputs (polled every 5 ms, so the figures
# carry the same few milliseconds of polling). Run as root: sway and the programs run as a user of
# their own, as in the wayland test tier.
#   bench/wayland_startup.sh ROUNDS NAME=PROGRAM...
# e.g. LP_NUM_THREADS=2 taskset -c 2,3 bench/wayland_startup.sh 15 before=/tmp/old/nimbo-wallpaper \
#          after=build/linux/posix/nimbo-wallpaper
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="$1"
shift
source "$repo/tests/wayland/session.sh"
start_sway main 'output HEADLESS-1 mode 1920x1080' 'output HEADLESS-2 mode 1280x1024'
sway_msg create_output >/dev/null || fail "create_output"

declare -A programs times
# Each a copy with its Resources where the test user can read it, under a folder of its name.
for pair in "$@"; do
    name="${pair%%=*}" program="${pair#*=}"
    mkdir -p "$work/$name" && cp "$program" "$work/$name/" && cp -r "$(dirname "$program")/Resources" "$work/$name/" &&
        chmod -R a+rX "$work/$name" || fail "cannot copy $program"
    programs[$name]="$work/$name/$(basename "$program")"
done
both_drawn() { [ "$(as_user "$1" query 2>/dev/null | awk '$5 >= 1' | wc -l)" -ge 2 ]; }
for ((r = 0; r < rounds; r++)); do
    for pair in "$@"; do
        name="${pair%%=*}"
        program="${programs[$name]}"
        start=$(date +%s.%N)
        (exec_as_user "$program") >"$work/$name.log" 2>&1 &
        pid=$!
        until both_drawn "$program"; do
            kill -0 "$pid" 2>/dev/null || fail "$name ended: $(cat "$work/$name.log")"
            sleep 0.005
        done
        end=$(date +%s.%N)
        times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') "
        as_user "$program" quit >/dev/null 2>&1
        wait "$pid"
    done
done
for pair in "$@"; do
    name="${pair%%=*}"
    printf '%s\n' ${times[$name]} | sort -n | awk -v n="$name" '{ t[NR] = $1 }
        END { printf "figure  %-10s start-up to a frame on both outputs: median %.3f s (min %.3f, max %.3f, %d runs)\n",
              n, t[int((NR + 1) / 2)], t[1], t[NR], NR }'
done
