#!/usr/bin/env bash
# The Windows builds of frame_loop and minimised_cpu, run under Wine in a private prefix.
#   bench/wine_bench.sh [windows-build-dir] [-- frame_loop arguments]   (default /tmp/bench-win)
# Run as `LP_NUM_THREADS=2 taskset -c 0,1 bench/wine_bench.sh` to imitate two cores.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
win="${1:-/tmp/bench-win}"
shift || true
[ "${1:-}" = "--" ] && shift
. "$repo/bench/wine_env.sh"
bench_wine_prefix

cmake --preset windows -S "$repo" -B "$win" -DNIMBO_BUILD_TESTS=OFF >/dev/null
cmake --build "$win" --target frame_loop minimised_cpu >/dev/null

export WIN="$win"
xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
    wineserver -k 2>/dev/null || true
    cd "$WIN/bench"
    timeout 300 wine frame_loop.exe "$@"
    timeout 120 wine minimised_cpu.exe
    wineserver -k
' wine_bench "$@"
