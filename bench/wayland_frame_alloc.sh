#!/usr/bin/env bash
# bench/wayland_frame_alloc in a headless sway with one 1920x1080 output (run as root: sway and the
# benchmark run as a user of their own, as in the wayland test tier).
#   bench/wayland_frame_alloc.sh [bench-dir] [-- benchmark arguments]   default build/linux/bench
set -uo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$repo/build/linux/bench"
[ $# -gt 0 ] && [ "$1" != -- ] && { dir="$1"; shift; }
[ "${1:-}" = -- ] && shift
[ -x "$dir/wayland_frame_alloc" ] || { echo "wayland_frame_alloc: build it first ($dir)" >&2; exit 1; }
source "$repo/tests/wayland/session.sh"
start_sway main 'output HEADLESS-1 mode 1920x1080'
as_user "$(copy_program "$dir/wayland_frame_alloc")" "$@"
