#!/usr/bin/env bash
# The Windows builds of frame_loop, minimised_cpu, hidden_cpu, coverage_cost and frame_alloc (one
# and two monitors), run under Wine in a private prefix.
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
cmake --build "$win" --target frame_loop minimised_cpu hidden_cpu coverage_cost frame_alloc >/dev/null

# The prefix's own wineserver works for the program on every message poll; it is a process of
# its own, so its CPU is read from outside. It is told from other prefixes' servers (the tests
# may be running theirs) by the WINEPREFIX it was started with.
export WIN="$win"
xvfb-run -a -s '-screen 0 1920x1080x24' bash -c '
    wineserver -k 2>/dev/null || true
    cd "$WIN/bench"
    timeout 300 wine frame_loop.exe "$@"
    wineserver_cpu() {
        for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
            if tr "\\0" "\\n" < /proc/$pid/environ 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
                awk "{print \$14 + \$15}" /proc/$pid/stat
                return
            fi
        done
        echo 0
    }
    wineserver -p30  # a server that outlives its clients by 30 s: one server sees the whole run
    before=$(wineserver_cpu)
    start=$(date +%s.%N)
    timeout 120 wine minimised_cpu.exe
    after=$(wineserver_cpu)
    end=$(date +%s.%N)
    awk -v a="$before" -v b="$after" -v s="$start" -v e="$end" -v hz="$(getconf CLK_TCK)" "BEGIN {
        printf \"figure  %-44s %12.4f %% core (whole run of minimised_cpu.exe, %.1f s)\\n\", \"wineserver CPU beside it\", (b - a) / hz / (e - s) * 100, e - s }"
    timeout 120 wine hidden_cpu.exe
    timeout 120 wine coverage_cost.exe
    timeout 120 wine frame_alloc.exe
    timeout 120 wine frame_alloc.exe --monitors 2
    wineserver -k
' wine_bench "$@"
