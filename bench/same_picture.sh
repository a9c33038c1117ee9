#!/usr/bin/env bash
# Whether a rewritten wallpaper shader still draws the same picture as the one it replaces: both
# rendered by nimbo-shader at the same clocks, each pair judged by picture_diff (SSIM of luminance
# >= 0.98, at most 0.5 % of pixels more than 24 levels off).
#
#   bench/same_picture.sh OLD.fsh NEW.fsh [--size WxH] [--times T,T,...] [--keep DIR]
#                         [--scale S [--upscale catmull-rom|bilinear]]
#
# With --scale, NEW is drawn as the wallpaper draws it at render scale S (nimbo-shader render
# --scale): OLD.fsh NEW.fsh may then be one file, its full-size picture against its scaled one.
#
# Default clocks: 0, 7.5, 20, 60 and 300 s, 0.37 and 0.71 of the loop period (the fractals'
# views change over the whole loop) and half a second before the period ends. --keep leaves the
# pictures and difference maps in DIR. Exit status 1 when any pair differs.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${NIMBO_SHADER:-$repo/build/linux/tools/nimbo-shader}"
diff="${PICTURE_DIFF:-$repo/build/linux/bench/picture_diff}"
[ $# -ge 2 ] || { echo "usage: bench/same_picture.sh OLD.fsh NEW.fsh [--size WxH] [--times T,T,...] [--keep DIR] [--scale S [--upscale F]]" >&2; exit 2; }
old="$1" new="$2"
shift 2
size=1920x1080 times="" keep="" scaled=()
while [ $# -gt 0 ]; do
    case "$1" in
    --size) size="$2"; shift 2 ;;
    --times) times="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --scale | --upscale) scaled+=("$1" "$2"); shift 2 ;;
    *) echo "same_picture: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ -z "$times" ]; then
    period="$(sed -n 's|^[[:space:]]*//[[:space:]]*@period[[:space:]]\+\([0-9.]\+\)[[:space:]]*$|\1|p' "$new" | head -n1)"
    times="0,7.5,20,60,300"
    [ -n "$period" ] && times="$times,$(awk -v p="$period" 'BEGIN { printf "%g,%g,%g", p * 0.37, p * 0.71, p - 0.5 }')"
fi
dir="${keep:-$(mktemp -d)}"
mkdir -p "$dir"
[ -n "$keep" ] || trap 'rm -rf "$dir"' EXIT

status=0
name="$(basename "$new" .fsh)"
for t in ${times//,/ }; do
    for which in old new; do
        file="$old" options=()
        [ "$which" = new ] && file="$new" options=("${scaled[@]}")
        env -u DISPLAY MESA_SHADER_CACHE_DISABLE=true "$tool" render "$file" --size "$size" --time "$t" \
            "${options[@]}" --out "$dir/$name-$t-$which.png" >/dev/null ||
            { echo "same_picture: $file does not render" >&2; exit 2; }
    done
    line="$("$diff" "$dir/$name-$t-old.png" "$dir/$name-$t-new.png" --map "$dir/$name-$t-map.png")"
    [ $? -eq 0 ] || status=1
    echo "$name t=$t ${line#*: }"
done
exit $status
