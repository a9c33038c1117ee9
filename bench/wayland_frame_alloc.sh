#!/usr/bin/env bash
# bench/loop_frame_alloc on the Wayland backend, in a headless sway with one 1920x1080 output, or with --outputs 2 a
# second of 1280x1024 beside it (run as root: sway and the benchmark run as a user of their own,
# as in the wayland test tier).
#   bench/wayland_frame_alloc.sh [bench-dir] [--outputs N] [-- benchmark arguments]   default build/linux/bench
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$repo/build/linux/bench"
outputs=1
[ $# -gt 0 ] && [ "$1" != -- ] && [ "$1" != --outputs ] && { dir="$1"; shift; }
[ "${1:-}" = --outputs ] && { outputs="$2"; shift 2; }
[ "${1:-}" = -- ] && shift
[ -x "$dir/loop_frame_alloc" ] || { echo "loop_frame_alloc: build it first ($dir)" >&2; exit 1; }
source "$repo/tests/wayland/session.sh"
start_sway main 'output HEADLESS-1 mode 1920x1080' 'output HEADLESS-2 mode 1280x1024'
for ((i = 1; i < outputs; i++)); do
    sway_msg create_output >/dev/null || fail "create_output"
done
as_user "$(copy_program "$dir/loop_frame_alloc")" --backend wayland "$@"
