#!/usr/bin/env bash
# What each of the nine wallpapers costs on a Wayland desktop: nimbo-wallpaper in a headless sway
# (run as root: sway runs as a user of its own, as in the wayland test tier), one 1920x1080
# output, llvmpipe with LP_NUM_THREADS threads (default 2). For each wallpaper: `set` it, let it
# settle (SETTLE seconds, default 2: the shader's compile and first frames), then over
# BENCH_SECONDS (default 6) its frames/s from `query` and its cores (the process with all its
# threads, llvmpipe's included) from /proc/PID/stat. Prints a table and the sum of the cores.
# CPU ms a frame (cores over frames/s) is the steadier figure on a shared machine: a wallpaper
# that gets less of its cores draws fewer frames, but each frame costs what it costs. Beside them:
# the render scale the wallpaper chose (from `query`, at the end of the measurement; - for a
# program that does not say) and sway's cores, which scale a smaller picture up to the output.
#
#   taskset -c 0,1 bench/wallpaper_cost.sh [--rounds N] [LABEL=SHADER-FOLDER ...]
#
# With folders, each holding some of the nine .fsh files, the wallpapers are measured once per
# folder, interleaved (wallpaper by wallpaper, the folders in turn, ROUNDS times), in one process
# and one sway: the wallpaper reads its file each time it is set, so the file of each folder is
# put in place just before its `set`. A wallpaper that a folder lacks is drawn from the build's
# own Resources. Without folders the build's own shaders are measured, labelled "now".
# NIMBO_WALLPAPER names the program (default build/linux/posix/nimbo-wallpaper).
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
built="${NIMBO_WALLPAPER:-$repo/build/linux/posix/nimbo-wallpaper}"
seconds="${BENCH_SECONDS:-6}"
settle="${SETTLE:-2}"
threads="${LP_NUM_THREADS:-2}"
rounds=1
labels=()
folders=()
while [ $# -gt 0 ]; do
    case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    *=*)
        [ -d "${1#*=}" ] || { echo "wallpaper_cost: no folder ${1#*=}" >&2; exit 2; }
        labels+=("${1%%=*}"); folders+=("$(cd "${1#*=}" && pwd)"); shift ;;
    *) echo "usage: [taskset -c A,B] bench/wallpaper_cost.sh [--rounds N] [LABEL=SHADER-FOLDER ...]" >&2; exit 2 ;;
    esac
done
[ -x "$built" ] || { echo "wallpaper_cost: no program at $built (build the linux preset)" >&2; exit 2; }
if [ ${#labels[@]} -eq 0 ]; then
    labels=(now)
    folders=("$(dirname "$built")/Resources/Shaders")
fi

source "$repo/tests/wayland/session.sh"
llvmpipe_threads="$threads"

# A copy of the program beside Resources of its own, readable by the session's user, whose
# shader files are swapped between the measurements.
program="$work/program"
mkdir -p "$program"
cp "$built" "$program/"
cp -r "$(dirname "$built")/Resources" "$program/"
chmod -R a+rX "$program"
nimbo="$program/nimbo-wallpaper"
shaders="$program/Resources/Shaders"
original="$work/original"
cp -r "$shaders" "$original"

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz="$(getconf CLK_TCK)"

affinity=$(taskset -pc $$ | sed 's/.*: //')
pinned=""
[ "$affinity" != "0-$(($(nproc --all) - 1))" ] && pinned="taskset -c $affinity "
echo "== wallpaper_cost: each wallpaper on one 1920x1080 headless sway output, ${settle} s to settle, ${seconds} s measured"
echo "command: ${pinned}LP_NUM_THREADS=$threads bench/wallpaper_cost.sh --rounds $rounds$(for i in "${!labels[@]}"; do printf ' %s=%s' "${labels[$i]}" "${folders[$i]}"; done)"
echo "load before: $(uptime)"

start_sway main 'output HEADLESS-1 mode 1920x1080'
sway_pid="${session_pids[-1]}"
start_wallpaper
names=($(as_user "$nimbo" list | awk '{ print $2 }'))
[ ${#names[@]} -eq 9 ] || fail "list names ${#names[@]} wallpapers, not nine"

declare -A frames_sum ticks_sum sway_sum scale_of
for ((round = 1; round <= rounds; round++)); do
    for name in "${names[@]}"; do
        for i in "${!labels[@]}"; do
            source_file="${folders[$i]}/$name.fsh"
            [ -f "$source_file" ] || source_file="$original/$name.fsh"
            install -m 644 "$source_file" "$shaders/$name.fsh"
            as_user "$nimbo" set "$name" >/dev/null || fail "set $name"
            sleep "$settle"
            f0="$(frames HEADLESS-1)"; t0="$(ticks "$wallpaper_pid")"; w0="$(ticks "$sway_pid")"
            sleep "$seconds"
            t1="$(ticks "$wallpaper_pid")"; w1="$(ticks "$sway_pid")"; f1="$(frames HEADLESS-1)"
            key="$name/${labels[$i]}"
            frames_sum[$key]=$((${frames_sum[$key]:-0} + f1 - f0))
            ticks_sum[$key]=$((${ticks_sum[$key]:-0} + t1 - t0))
            sway_sum[$key]=$((${sway_sum[$key]:-0} + w1 - w0))
            scale_of[$key]="$(as_user "$nimbo" query | awk '$1 == "HEADLESS-1" { for (i = 1; i < NF; ++i) if ($i == "scale") s = $(i + 1) }
                                                              END { print s == "" ? "-" : s }')"
            awk -v k="$key" -v r="$round" -v f=$((f1 - f0)) -v t=$((t1 - t0)) -v s="$seconds" -v hz="$hz" \
                -v w=$((w1 - w0)) -v sc="${scale_of[$key]}" \
                'BEGIN { printf "round %d %-28s %5.1f frames/s %5.2f cores %6.1f CPU ms a frame, scale %s, sway %.2f cores\n",
                         r, k, f / s, t / hz / s, (f > 0 ? 1000 * t / hz / f : 0), sc, w / hz / s }' >&2
        done
    done
done
echo "load after: $(uptime)"

# The table, averaged over the rounds.
printf '\n| wallpaper |'
for label in "${labels[@]}"; do
    printf ' %s frames/s | %s cores | %s CPU ms a frame | %s scale | %s sway cores |' "$label" "$label" "$label" "$label" "$label"
done
printf '\n|---|'
for label in "${labels[@]}"; do printf -- '---|---|---|---|---|'; done
printf '\n'
declare -A total
for name in "${names[@]}"; do
    printf '| %s |' "$name"
    for label in "${labels[@]}"; do
        key="$name/$label"
        read -r fps cores ms sway < <(awk -v f="${frames_sum[$key]}" -v t="${ticks_sum[$key]}" -v s=$((seconds * rounds)) \
            -v hz="$hz" -v w="${sway_sum[$key]}" \
            'BEGIN { printf "%.1f %.2f %.1f %.2f\n", f / s, t / hz / s, (f > 0 ? 1000 * t / hz / f : 0), w / hz / s }')
        printf ' %s | %s | %s | %s | %s |' "$fps" "$cores" "$ms" "${scale_of[$key]}" "$sway"
        total[$label]=$(awk -v a="${total[$label]:-0}" -v b="$cores" 'BEGIN { print a + b }')
    done
    printf '\n'
done
printf '| all nine, cores summed |'
for label in "${labels[@]}"; do printf ' | %.2f | | | |' "${total[$label]}"; done
printf '\n'
