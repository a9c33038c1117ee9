#!/usr/bin/env bash
# How low each wallpaper's render scale may go and the wallpaper still look as it does at full
# size: for each of the nine and each scale, bench/same_picture.sh FILE FILE --scale S (its
# full-size render against the one at scale S, at the same clocks: 0, 7.5, 20, 60, 300 s and
# three points of its loop period), judged by picture_diff (SSIM of luminance over 8x8 windows
# >= 0.98, at most 0.5 % of pixels more than 24 levels off). A scale passes when it passes at every
# clock; the lowest of an unbroken run from the top is what the file's // @lowest-scale may say.
#
#   bench/scale_quality.sh [--scales "0.85 0.7 0.6 0.5 0.4"] [--upscale catmull-rom|bilinear|both]
#                          [--size 1920x1080] [--times T,T,...] [SHADER.fsh ...]
#
# Without files, the nine of Resources/Shaders. NIMBO_SHADER and PICTURE_DIFF pass through to
# same_picture.sh. Pictures do not depend on the machine's load: this runs anywhere.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
scales="0.85 0.7 0.6 0.5 0.4"
filters="bilinear"
extra=()
files=()
while [ $# -gt 0 ]; do
    case "$1" in
    --scales) scales="$2"; shift 2 ;;
    --upscale) filters="$2"; [ "$2" = both ] && filters="catmull-rom bilinear"; shift 2 ;;
    --size | --times) extra+=("$1" "$2"); shift 2 ;;
    -*) echo "usage: bench/scale_quality.sh [--scales LIST] [--upscale catmull-rom|bilinear|both] [--size WxH] [--times T,...] [SHADER.fsh ...]" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
    esac
done
if [ ${#files[@]} -eq 0 ]; then
    for name in Clouds_2D Clouds_3D Clouds_Max Clouds_Prtean Solid_Bubbles Colourful_Bubbles Julia_Traps \
        Julia_Distance Mandelbrot; do
        files+=("$repo/Resources/Shaders/$name.fsh")
    done
fi

echo "== scale_quality: each wallpaper at render scales $scales against its full size"
echo "command: bench/scale_quality.sh --scales \"$scales\" --upscale \"$filters\" ${extra[*]} ${files[*]}"
printf '\n| wallpaper | upscale | declares |'
for s in $scales; do printf ' %s: SSIM, off |' "$s"; done
printf ' lowest that passes |\n|---|---|---|'
for s in $scales; do printf -- '---|'; done
printf -- '---|\n'
for file in "${files[@]}"; do
    name="$(basename "$file" .fsh)"
    declared="$(sed -n 's|^[[:space:]]*//[[:space:]]*@lowest-scale[[:space:]]\+\([0-9.]\+\)[[:space:]]*$|\1|p' "$file" | head -n1)"
    for filter in $filters; do
        printf '| %s | %s | %s |' "$name" "$filter" "${declared:--}"
        lowest="none" unbroken=1
        for s in $scales; do
            lines="$(bash "$repo/bench/same_picture.sh" "$file" "$file" --scale "$s" --upscale "$filter" "${extra[@]}")"
            pass=$?
            [ $pass -le 1 ] || { echo "scale_quality: $name at $s did not render" >&2; exit 2; }
            read -r ssim off < <(awk '{ for (i = 1; i <= NF; ++i) {
                    if ($i == "SSIM") { v = $(i + 1) + 0; if (!n || v < s) s = v }
                    if ($i == "%" && $(i + 1) == "of") { v = $(i - 1) + 0; if (v > o) o = v } }
                    n = 1 } END { printf "%.4f %.2f\n", s, o }' <<<"$lines")
            printf ' %s, %s %%%s |' "$ssim" "$off" "$([ $pass -eq 0 ] || echo ' (no)')"
            if [ $pass -eq 0 ] && [ $unbroken -eq 1 ]; then lowest="$s"; else unbroken=0; fi
        done
        printf ' %s |\n' "$lowest"
    done
done
