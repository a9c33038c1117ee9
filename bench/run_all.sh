#!/usr/bin/env bash
# Every benchmark, one after the other (never two at once: they would measure each other), on
# this machine's cores and on an imitated two-core machine. Output goes to the terminal and to
# OUT (default /tmp/bench-out), one file per run.
#   bench/run_all.sh [native-build-dir] [windows-build-dir]   (defaults /tmp/bench-build, /tmp/bench-win)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="${1:-/tmp/bench-build}"
win="${2:-/tmp/bench-win}"
out="${OUT:-/tmp/bench-out}"
mkdir -p "$out"

cmake -S "$repo" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMBO_BUILD_TESTS=OFF >/dev/null
cmake --build "$native" >/dev/null
cd "$native/bench"

x() { xvfb-run -a -s '-screen 0 1920x1080x24' "$@"; }
x2() { LP_NUM_THREADS=2 taskset -c 0,1 xvfb-run -a -s '-screen 0 1920x1080x24' "$@"; }
two() { LP_NUM_THREADS=2 taskset -c 0,1 "$@"; }
run() { local name=$1; shift; echo "# $name"; "$@" 2>&1 | tee "$out/$name.txt"; }

run frame_loop              x ./frame_loop
run frame_loop_interleaved  x ./frame_loop --seconds 1 --rounds 10
run frame_loop_2core        x2 ./frame_loop
run frame_loop_2core_interleaved x2 ./frame_loop --seconds 1 --rounds 10
run frame_alloc             x ./frame_alloc
run minimised_cpu           x ./minimised_cpu
run minimised_cpu_2core     x2 ./minimised_cpu
run hidden_cpu              x ./hidden_cpu
run hidden_cpu_2core        x2 ./hidden_cpu
run monitors_frame_2core    x2 ./monitors_frame
run switch_time             x ./switch_time --rounds 5
run switch_memory           x ./switch_memory
run switch_memory_real      x ./switch_memory --real
run switch_memory_folders   x ./switch_memory --folders
run multipass_2core         x2 ./multipass
run exe_size                "$repo/bench/exe_size.sh" "$win"
run wine                    "$repo/bench/wine_bench.sh" "$win"
run wine_interleaved        "$repo/bench/wine_bench.sh" "$win" -- --seconds 1 --rounds 10
run wine_2core              two "$repo/bench/wine_bench.sh" "$win"
run game_cpu                "$repo/bench/game_cpu.sh" "$native/bench" "$win"
run game_cpu_2core          two "$repo/bench/game_cpu.sh" "$native/bench" "$win"
run x11_cpu                 "$repo/bench/x11_cpu.sh" "$native/posix/nimbo-wallpaper"
run x11_cpu_2core           two "$repo/bench/x11_cpu.sh" "$native/posix/nimbo-wallpaper"
run x11_frame_alloc         "$repo/bench/x11_frame_alloc.sh" "$native/bench"
run x11_frame_alloc_2       "$repo/bench/x11_frame_alloc.sh" "$native/bench" --monitors 2
