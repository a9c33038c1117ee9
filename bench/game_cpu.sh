#!/usr/bin/env bash
# game.exe itself under Wine: its CPU over 10 s and the frames it presents, measured from outside
# (game.exe prints nothing and is not changed): CPU from /proc/<pid>/stat of its process, frames
# from X Damage on the screen (bench/frame_counter).
#   bench/game_cpu.sh [native-bench-dir] [windows-build-dir]
#     defaults /tmp/bench-build/bench and /tmp/bench-win; environment such as LP_NUM_THREADS
#     passes through; run it as `taskset -c 0,1 bench/game_cpu.sh` to imitate two cores.
#   WALLPAPER=Clouds_3D   draws that wallpaper instead of the start one: game.exe runs from a copy
#                         of its folder whose start wallpaper's file holds that one's text
#   GAME_DIR=DIR          runs the game.exe in DIR (with its Resources/) instead of building this
#                         checkout's: another build's, for a before-and-after
# The screen is 1920x1080: game.exe maximises its view after a second, so it draws the start
# wallpaper over the whole screen, as it would on a desktop.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${1:-/tmp/bench-build/bench}"
win="${2:-/tmp/bench-win}"
seconds="${BENCH_SECONDS:-10}"
. "$repo/bench/wine_env.sh"
bench_wine_prefix

if [ ! -x "$native/frame_counter" ]; then
    echo "game_cpu: build the native benchmarks first (frame_counter missing in $native)" >&2
    exit 1
fi
game_dir="${GAME_DIR:-}"
if [ -z "$game_dir" ]; then
    cmake --preset windows -S "$repo" -B "$win" -DNIMBO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$win" --target game >/dev/null
    game_dir="$win/app"
fi
[ -f "$game_dir/game.exe" ] || { echo "game_cpu: no game.exe in $game_dir" >&2; exit 1; }
wallpaper="${WALLPAPER:-Solid_Bubbles}"
if [ "$wallpaper" != Solid_Bubbles ]; then
    copy="$(mktemp -d /tmp/game-cpu.XXXXXX)"
    trap 'rm -rf "$copy"' EXIT
    cp -r "$game_dir/game.exe" "$game_dir/Resources" "$copy/"
    [ -f "$copy/Resources/Shaders/$wallpaper.fsh" ] || { echo "game_cpu: no wallpaper $wallpaper" >&2; exit 1; }
    cp "$copy/Resources/Shaders/$wallpaper.fsh" "$copy/Resources/Shaders/Solid_Bubbles.fsh"
    game_dir="$copy"
fi

echo "== game_cpu: game.exe under Wine, $wallpaper maximised on a 1920x1080 screen"
prefix=""
[ -n "${WALLPAPER:-}" ] && prefix="WALLPAPER=$WALLPAPER "
[ -n "${GAME_DIR:-}" ] && prefix="${prefix}GAME_DIR=$GAME_DIR "
[ -n "${LP_NUM_THREADS:-}" ] && prefix="${prefix}LP_NUM_THREADS=$LP_NUM_THREADS "
affinity=$(taskset -pc $$ | sed 's/.*: //')
[ "$affinity" != "0-$(($(nproc --all) - 1))" ] && prefix="${prefix}taskset -c $affinity "
echo "command: ${prefix}bench/game_cpu.sh $native $win"
echo "goal: 60 +- 0.5 frames per second; CPU reported (no goal of its own: see frame_loop for the overhead)"

echo "load: $(uptime)"
export NATIVE="$native" GAME="$game_dir" SECONDS_TO_COUNT="$seconds"
xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
    set -u
    wineserver -k 2>/dev/null || true
    (cd "$GAME" && exec wine game.exe) &
    launcher=$!
    pid=""
    # Ours, not a copy that the Windows tests may be running in their own prefix at the same time.
    for _ in $(seq 100); do
        for candidate in $(pgrep -x game.exe || true); do
            if tr "\\0" "\\n" < /proc/$candidate/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
                pid=$candidate
            fi
        done
        [ -n "$pid" ] && break
        sleep 0.1
    done
    if [ -z "$pid" ]; then echo "game_cpu: game.exe did not start" >&2; exit 1; fi
    # Three seconds of warm-up: start-up, the first compile and the maximise one second in.
    # The X server copies every picture to the screen: its share is part of what a frame costs.
    xserver=$(pgrep -n -f "^Xvfb $DISPLAY " || true)
    "$NATIVE/frame_counter" --warmup 3 --seconds "$SECONDS_TO_COUNT" --pid "$pid" ${xserver:+--pid "$xserver"} | grep -v "^command:\|^=="
    echo "threads in the process: $(ls /proc/$pid/task | wc -l)"
    echo "view window: $(xwininfo -root -tree | grep -m1 "\"Wallpaper\"" | sed "s/^ *//")"
    wineserver -k
    wait $launcher 2>/dev/null || true
'
