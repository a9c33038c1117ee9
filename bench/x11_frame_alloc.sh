#!/usr/bin/env bash
# bench/loop_frame_alloc on the X11 backend, under an Xvfb of its own with openbox: one 1920x1080
# monitor, or with --monitors 2 a second of 1280x1024 beside it (RandR monitors made with
# `xrandr --setmonitor`, as in the x11 test tier).
#   bench/x11_frame_alloc.sh [bench-dir] [--monitors N] [-- benchmark arguments]   default build/linux/bench
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$repo/build/linux/bench"
monitors=1
[ $# -gt 0 ] && [ "$1" != -- ] && [ "$1" != --monitors ] && { dir="$1"; shift; }
[ "${1:-}" = --monitors ] && { monitors="$2"; shift 2; }
[ "${1:-}" = -- ] && shift
[ -x "$dir/loop_frame_alloc" ] || { echo "loop_frame_alloc: build it first ($dir)" >&2; exit 1; }
source "$repo/tests/x11/session.sh"
if [ "$monitors" -eq 2 ]; then
    start_x 3200x1080
    in_session xrandr --setmonitor A 1920/510x1080/290+0+0 screen >/dev/null || fail "xrandr --setmonitor A"
    in_session xrandr --setmonitor B 1280/340x1024/270+1920+0 none >/dev/null || fail "xrandr --setmonitor B"
else
    start_x 1920x1080
fi
start_openbox
in_session "$dir/loop_frame_alloc" --backend x11 "$@"
