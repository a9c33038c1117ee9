#!/usr/bin/env bash
# The size of game.exe as shipped: the windows preset's MinSizeRel, statically linked and
# stripped build of the target game, made in a build folder of our own.
#   bench/exe_size.sh [build-dir]        (default /tmp/bench-win)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-/tmp/bench-win}"
goal=$((1536 * 1024))  # 1.5 MB, as 1.5 MiB

if [ ! -f "$repo/build/deps/mingw/lib/libglfw3.a" ]; then
    echo "exe_size: GLFW for MinGW is missing: run scripts/setup first" >&2
    exit 1
fi
# Tests off: their discovery would run Windows programs in the repository's Wine prefix.
cmake --preset windows -S "$repo" -B "$build" -DNIMBO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target game >/dev/null

exe="$build/win32/game.exe"
bytes=$(stat -c %s "$exe")
echo "== exe_size: game.exe from the windows preset (MinSizeRel, -static, stripped)"
echo "command: bench/exe_size.sh $build"
echo "goal: <= 1.5 MB (taken as 1.5 MiB, 1572864 bytes)"
printf 'figure  %-44s %12d bytes\n' "game.exe" "$bytes"
# What is linked in, largest first: where the bytes would have to come from.
echo "imports: $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name/ {printf "%s ", $3}')"
echo "sections:"
x86_64-w64-mingw32-objdump -h "$exe" | awk '$1 ~ /^[0-9]+$/ {print $2, $3}' | while read -r name size; do
    printf '    %-10s %8d bytes\n' "$name" "$((16#$size))"
done
if [ "$bytes" -le "$goal" ]; then verdict=PASS; else verdict=FAIL; fi
printf 'result  %-44s %12.3f MiB     goal %-14s %s\n' "game.exe size" "$(awk "BEGIN {print $bytes / 1048576}")" "<= 1.5 MiB" "$verdict"
