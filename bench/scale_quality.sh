#!/usr/bin/env bash
# Whether each wallpaper drawn at a lower render scale looks as it does at full size: for each of
# the nine, `nimbo-shader render --scale S` against its full-size render at the same clock, judged
# by picture_diff (SSIM of luminance over 8x8 windows >= 0.98, at most 0.5 % of pixels more than
# 24 levels off). Several clocks per wallpaper; a scale passes when it passes at every clock. The
# lowest scale that passes for all nine is where the wallpaper's floor may be.
#
#   bench/scale_quality.sh [--scales "0.85 0.7 0.6 0.5 0.4"] [--times "5 20 60"]
#                          [--upscale catmull-rom|bilinear|both] [--size 1920x1080] [--keep DIR]
#
# NIMBO_SHADER names the tool (default build/linux/tools/nimbo-shader), PICTURE_DIFF the judge
# (default build/linux/bench/picture_diff), SHADERS the folder of the nine (default Resources/Shaders).
# Pictures do not depend on the machine's load: this runs anywhere, in a few minutes.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${NIMBO_SHADER:-$repo/build/linux/tools/nimbo-shader}"
judge="${PICTURE_DIFF:-$repo/build/linux/bench/picture_diff}"
shaders="${SHADERS:-$repo/Resources/Shaders}"
scales="0.85 0.7 0.6 0.5 0.4"
times="5 20 60"
filters="catmull-rom"
size="1920x1080"
keep=""
while [ $# -gt 0 ]; do
    case "$1" in
    --scales) scales="$2"; shift 2 ;;
    --times) times="$2"; shift 2 ;;
    --upscale) filters="$2"; [ "$2" = both ] && filters="catmull-rom bilinear"; shift 2 ;;
    --size) size="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    *) echo "usage: bench/scale_quality.sh [--scales LIST] [--times LIST] [--upscale catmull-rom|bilinear|both] [--size WxH] [--keep DIR]" >&2; exit 2 ;;
    esac
done
for program in "$tool" "$judge"; do
    [ -x "$program" ] || { echo "scale_quality: no $program (build the linux preset)" >&2; exit 2; }
done

work="${keep:-$(mktemp -d /tmp/nimbo-scale-quality.XXXXXX)}"
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

echo "== scale_quality: each wallpaper at render scales $scales against full size, $size, clocks $times s"
echo "command: bench/scale_quality.sh --scales \"$scales\" --times \"$times\" --upscale \"$filters\" --size $size"

names=(Clouds_2D Clouds_3D Clouds_Max Clouds_Prtean Solid_Bubbles Colourful_Bubbles Julia_Traps Julia_Distance Mandelbrot)
printf '\n| wallpaper | upscale |'
for s in $scales; do printf ' %s: SSIM, off |' "$s"; done
printf ' lowest that passes |\n|---|---|'
for s in $scales; do printf -- '---|'; done
printf -- '---|\n'
declare -A floor_of
for name in "${names[@]}"; do
    for t in $times; do
        "$tool" render "$shaders/$name.fsh" --size "$size" --time "$t" --out "$work/$name-$t-full.png" >/dev/null ||
            { echo "scale_quality: $name did not render" >&2; exit 1; }
    done
    for filter in $filters; do
        printf '| %s | %s |' "$name" "$filter"
        lowest="none"
        passing=1
        for s in $scales; do
            worst_ssim=1
            worst_off=0
            pass=1
            for t in $times; do
                picture="$work/$name-$t-$s-$filter.png"
                "$tool" render "$shaders/$name.fsh" --size "$size" --time "$t" --scale "$s" --upscale "$filter" \
                    --out "$picture" >/dev/null || { echo "scale_quality: $name at $s did not render" >&2; exit 1; }
                line="$("$judge" "$work/$name-$t-full.png" "$picture")"
                [ $? -eq 0 ] || pass=0
                ssim="$(sed -n 's/.*SSIM \([0-9.]*\),.*/\1/p' <<<"$line")"
                off="$(sed -n 's/.*, \([0-9.]*\) % of pixels.*/\1/p' <<<"$line")"
                worst_ssim="$(awk -v a="$worst_ssim" -v b="$ssim" 'BEGIN { print (b < a ? b : a) }')"
                worst_off="$(awk -v a="$worst_off" -v b="$off" 'BEGIN { print (b > a ? b : a) }')"
            done
            mark=""
            [ "$pass" -eq 1 ] || mark=" (no)"
            printf ' %.4f, %.2f %%%s |' "$worst_ssim" "$worst_off" "$mark"
            # The lowest scale of an unbroken run from the top: a scale below one that fails does not count.
            if [ "$pass" -eq 1 ] && [ "$passing" -eq 1 ]; then lowest="$s"; else passing=0; fi
        done
        printf ' %s |\n' "$lowest"
        floor_of[$filter]="${floor_of[$filter]:-} $lowest"
    done
done
echo
for filter in $filters; do
    echo "$filter: the lowest scale each wallpaper passes at:${floor_of[$filter]}"
done
