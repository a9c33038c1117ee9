#!/usr/bin/env bash
# nimbo-wallpaper's resident memory over rounds of a set that meets another output's unplug, in
# a sway nested in a headless one (run as root: sway runs as a user of its own, as in the wayland
# test tier). Each round adds an output, lets it draw, stops the wallpaper, closes the output's
# window and sends `set` for the output that stays (Julia_Distance and Mandelbrot in turn), then
# lets the wallpaper go on, so that it meets both in one pass of its loop (MODE=at-once: no stop,
# the set sent right after the window is closed, as a user would race it). Printed: the resident
# memory (VmRSS) before the first round and after rounds 1, 10, 20, 30 and ROUNDS (default 40),
# and how many rounds left the remaining output black.
#   bench/wayland_unplug_memory.sh [nimbo-wallpaper ...]   default build/linux/posix/nimbo-wallpaper
# Several programs are measured one after the other, each in a sway of its own.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -gt 1 ]; then
    for program in "$@"; do bash "${BASH_SOURCE[0]}" "$program"; done
    exit 0
fi
nimbo="${1:-$repo/build/linux/posix/nimbo-wallpaper}"
rounds="${ROUNDS:-40}"
mode="${MODE:-one-pass}"
source "$repo/tests/wayland/session.sh"

rss() { awk '/^VmRSS/ { printf "%.1f MB", $2 / 1024 }' "/proc/$wallpaper_pid/status"; }
drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }
listed() { [ "$(as_user "$nimbo" query | wc -l)" -eq "$1" ]; }
left_sway() { ! sway_msg -t get_outputs | grep -q "\"$1\""; }

echo "== wayland_unplug_memory: $nimbo, $rounds rounds, $mode"
echo "command: ROUNDS=$rounds MODE=$mode bench/wayland_unplug_memory.sh $nimbo"
start_sway outer 'output HEADLESS-1 mode 1920x1080'
outer_sock="$swaysock"
outer_display="$display" backend=wayland wl_outputs=1 start_sway inner
start_wallpaper
wait_for 10 drawn WL-1 3 || fail "WL-1 draws nothing"
sleep 1
report="before: $(rss)"
black=0
for ((round = 1; round <= rounds; round++)); do
    n=$((round + 1))
    sway_msg create_output >/dev/null || fail "create_output"
    wait_for 10 drawn "WL-$n" 3 || fail "WL-$n draws nothing"
    wallpaper=$([ $((round % 2)) -eq 1 ] && echo Julia_Distance || echo Mandelbrot)
    if [ "$mode" = at-once ]; then
        as_user env SWAYSOCK="$outer_sock" swaymsg "[title=\"wlroots - WL-$n\"] kill" >/dev/null
        as_user "$nimbo" set "$wallpaper" --output WL-1 >/dev/null 2>&1
    else
        kill -STOP "$wallpaper_pid"
        as_user env SWAYSOCK="$outer_sock" swaymsg "[title=\"wlroots - WL-$n\"] kill" >/dev/null
        wait_for 5 left_sway "WL-$n" || fail "sway kept WL-$n"
        (exec_as_user "$nimbo" set "$wallpaper" --output WL-1) >/dev/null 2>&1 &
        set_pid=$!
        sleep 0.2
        kill -CONT "$wallpaper_pid"
        wait "$set_pid"
    fi
    wait_for 10 listed 1 || fail "WL-$n stays listed"
    before="$(frames WL-1)"
    wait_for 5 drawn WL-1 $((before + 3)) || fail "WL-1 stopped"
    capture WL-1 "$work/WL-1.ppm"
    python3 "$repo/tests/wayland/picture.py" alive "$work/WL-1.ppm" >/dev/null || black=$((black + 1))
    case "$round" in 1 | 10 | 20 | 30 | "$rounds") report+=", round $round: $(rss)" ;; esac
done
echo "VmRSS $report"
echo "rounds that left WL-1 black: $black of $rounds"
