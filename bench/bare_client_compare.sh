#!/usr/bin/env bash
# nimbo-wallpaper against bench/bare_layer_client, the floor, side by side on headless sway (run
# as root: sway and the programs run as a user of their own, as in the wayland test tier).
#
#   bench/bare_client_compare.sh [build-dir]          default build/linux (the linux preset)
#
# Programs: ours (nimbo-wallpaper), bare-gl (bench/bare_layer_client, desktop GL in a
# compatibility context) and bare-gles (bench/bare_layer_client_gles, the same on GLES 2), plus
# any peers named in BENCH_PEERS (below). Settings: one output (HEADLESS-1 1920x1080) and two
# (plus HEADLESS-2 1280x1024), each with a solid colour (bench/shaders/Solid.fsh) and with
# Solid_Bubbles. Every round runs each setting once per program, the programs one after the
# other (their order turned by one each round), each a fresh process: start-up, BENCH_SETTLE
# seconds, then a BENCH_SECONDS window.
#
# Figures, every program measured the same way from outside:
#   frames/s     per output: frames handed to the compositor (returns from eglSwapBuffers,
#                counted per surface by bench/swap_counter.so, preloaded) in the window
#   CPU/frame    the program's CPU (all threads, llvmpipe's included; /proc/PID/stat) over
#                the window, divided by its frames on all outputs
#   sway         the compositor's CPU over the same window, in cores
#   private      Private_Clean + Private_Dirty of /proc/PID/smaps_rollup after the window, and
#                the same without the clean pages of files on disk (see private_kb)
#   start-up     from the exec of the program to the return of the first eglSwapBuffers on
#                the last of its outputs: every output then has a picture of its own
# Ratios divide by bare-gl in the same run (bench/bare_client_summary.awk): CPU, frames and sway
# are pooled over the rounds, memory and start-up are medians.
#
# Environment:
#   BENCH_SECONDS (20), BENCH_ROUNDS (3), BENCH_SETTLE (2)
#   BENCH_RESULTS         a file to keep the records in (bench/bare_client_summary.awk reads them)
#   BENCH_CPUS (0,1)      the cores everything runs on (taskset); empty: all of them
#   LP_NUM_THREADS (2)    llvmpipe's threads
#   BENCH_PEERS           other layer-shell programs that draw one output per process, as
#                         NAME=COMMAND[,NAME=COMMAND...]; run as COMMAND OUTPUT SHADER-FILE, one
#                         process per output, and it must exec the drawing program itself
#
# sway 1.7 cannot disable a headless output (the commit fails), so the two settings have a sway
# each, both started once and kept: the programs of one setting always share one compositor.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build/linux}"
seconds="${BENCH_SECONDS:-20}"
rounds="${BENCH_ROUNDS:-3}"
settle="${BENCH_SETTLE:-2}"
cpus="${BENCH_CPUS-0,1}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-2}"

if [ -n "$cpus" ] && [ -z "${BENCH_PINNED:-}" ]; then
    BENCH_PINNED=1 exec taskset -c "$cpus" bash "$0" "$@"
fi

nimbo="$build/posix/nimbo-wallpaper"
for file in "$nimbo" "$build/bench/bare_layer_client" "$build/bench/bare_layer_client_gles" "$build/bench/swap_counter.so"; do
    [ -e "$file" ] || { echo "bare_client_compare: $file is missing; build the linux preset first" >&2; exit 1; }
done

source "$repo/tests/wayland/session.sh"
llvmpipe_threads="$LP_NUM_THREADS"

# Everything the test user runs, in the session's own folder: the bare clients and the counter,
# the two shaders, and ours twice, beside Resources whose first wallpaper (Solid_Bubbles, the
# one it starts with) is either itself or the solid colour.
bin="$work/bin"
mkdir -p "$bin/shaders" "$work/counts"
cp "$build/bench/bare_layer_client" "$build/bench/bare_layer_client_gles" "$build/bench/swap_counter.so" "$bin/"
cp "$repo/bench/shaders/Solid.fsh" "$(dirname "$nimbo")/Resources/Shaders/Solid_Bubbles.fsh" "$bin/shaders/"
for wallpaper in solid bubbles; do
    mkdir -p "$bin/ours-$wallpaper/Resources"
    cp "$nimbo" "$bin/ours-$wallpaper/"
    cp -r "$(dirname "$nimbo")/Resources/Shaders" "$bin/ours-$wallpaper/Resources/"
done
cp "$repo/bench/shaders/Solid.fsh" "$bin/ours-solid/Resources/Shaders/Solid_Bubbles.fsh"
chmod -R a+rX "$bin"
chown "$test_user" "$work/counts"
shader_file() { [ "$1" = solid ] && echo "$bin/shaders/Solid.fsh" || echo "$bin/shaders/Solid_Bubbles.fsh"; }

programs=(ours bare-gl bare-gles)
declare -A peer_command=()
if [ -n "${BENCH_PEERS:-}" ]; then
    IFS=',' read -r -a peers <<<"$BENCH_PEERS"
    for peer in "${peers[@]}"; do
        programs+=("${peer%%=*}")
        peer_command["${peer%%=*}"]="${peer#*=}"
    done
fi

start_sway one 'output HEADLESS-1 mode 1920x1080 position 0 0'
declare -A sway_pid=([1]="${session_pids[-1]}") sway_display=([1]="$display") sway_socket=([1]="$swaysock")
start_sway two 'output HEADLESS-1 mode 1920x1080 position 0 0' 'output HEADLESS-2 mode 1280x1024 position 1920 0'
sway_msg create_output >/dev/null || fail "create_output"
sway_pid[2]="${session_pids[-1]}" sway_display[2]="$display" sway_socket[2]="$swaysock"

hz="$(getconf CLK_TCK)"
ticks() { local pid n=0; for pid in "$@"; do n=$((n + $(awk '{ print $14 + $15 }' "/proc/$pid/stat"))); done; echo "$n"; }
# private_kb PID...: Private_Clean + Private_Dirty from smaps_rollup, and the same without the
# clean pages of files on disk (libraries): a library page counts as private whenever no other
# process on the machine has it mapped at that moment, so that part moves with whatever else
# runs (libLLVM alone swings it by 13-19 MiB).
private_kb() {
    local pid all=0 own=0
    for pid in "$@"; do
        all=$((all + $(awk '/^Private_(Clean|Dirty):/ { k += $2 } END { print k }' "/proc/$pid/smaps_rollup")))
        own=$((own + $(awk '/^[0-9a-f]+-[0-9a-f]+ / { file = $6 ~ /^\// && $6 !~ /^\/(memfd:|dev\/shm\/)/ }
                            /^Private_Dirty:/ || (/^Private_Clean:/ && !file) { k += $2 } END { print k }' "/proc/$pid/smaps")))
    done
    echo "$all $own"
}
# counts FILE...: surfaces, frames on all of them, the latest first swap (s since the epoch).
counts() {
    cat "$@" 2>/dev/null | od -An -v -t u8 -w24 |
        awk '$1 != 0 { n++; f += $2; if ($3 > last) last = $3 } END { printf "%d %d %.6f\n", n, f, last / 1e9 }'
}

# launch PROGRAM WALLPAPER OUTPUTS: started; pids in $pids, count files in $files, exec time in $t0.
launch() {
    local program="$1" shader outputs="$3" i
    shader="$(shader_file "$2")"
    pids=() files=()
    display="${sway_display[$outputs]}" swaysock="${sway_socket[$outputs]}"
    t0="$EPOCHREALTIME"
    case "$program" in
    ours) run_counted "$bin/ours-$2/nimbo-wallpaper" ;;
    bare-gl) run_counted "$bin/bare_layer_client" "$shader" ;;
    bare-gles) run_counted "$bin/bare_layer_client_gles" "$shader" ;;
    *)
        for ((i = 1; i <= outputs; i++)); do
            # shellcheck disable=SC2086  # the peer's command is words
            run_counted ${peer_command[$program]} "HEADLESS-$i" "$shader"
        done
        ;;
    esac
}
run_counted() {
    local file="$work/counts/${#files[@]}"
    rm -f "$file"
    (exec_as_user env LD_PRELOAD="$bin/swap_counter.so" SWAP_COUNTER_FILE="$file" "$@") >>"$work/programs.log" 2>&1 &
    pids+=($!) files+=("$file")
    session_pids+=($!)
}
# Ends this run's programs, and forgets them: the session would otherwise signal their pids
# again at exit, when they may belong to someone else.
stop() {
    local pid kept=()
    kill "${pids[@]}" 2>/dev/null
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
    for pid in "${session_pids[@]}"; do
        [[ " ${pids[*]} " == *" $pid "* ]] || kept+=("$pid")
    done
    session_pids=("${kept[@]}")
}
alive() { local pid; for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || return 1; done; }

results="$work/results"
: >"$results"
# measure ROUND PROGRAM WALLPAPER OUTPUTS: one record in $results.
measure() {
    local round="$1" program="$2" wallpaper="$3" outputs="$4" surfaces frames first i
    launch "$program" "$wallpaper" "$outputs"
    for ((i = 0; i < 600; i++)); do
        read -r surfaces frames first < <(counts "${files[@]}")
        [ "$surfaces" -ge "$outputs" ] && break
        alive || fail "$program ($wallpaper, $outputs outputs) ended before its first frames"
        sleep 0.05
    done
    [ "$surfaces" -ge "$outputs" ] || fail "$program drew on $surfaces of $outputs outputs in 30 s"
    local startup
    startup="$(awk -v a="$first" -v b="$t0" 'BEGIN { printf "%.4f", a - b }')"
    sleep "$settle"
    local f0 t0_ticks s0 f1 t1_ticks s1
    read -r _ f0 _ < <(counts "${files[@]}")
    t0_ticks="$(ticks "${pids[@]}")" s0="$(ticks "${sway_pid[$outputs]}")"
    sleep "$seconds"
    read -r _ f1 _ < <(counts "${files[@]}")
    t1_ticks="$(ticks "${pids[@]}")" s1="$(ticks "${sway_pid[$outputs]}")"
    local memory
    memory="$(private_kb "${pids[@]}")"
    alive || fail "$program ($wallpaper, $outputs outputs) ended during the window"
    stop
    echo "$outputs $wallpaper $program $round $seconds $((f1 - f0)) $((t1_ticks - t0_ticks)) $((s1 - s0)) $startup $memory" >>"$results"
    awk -v r="$round" -v n="$outputs" -v w="$wallpaper" -v p="$program" -v f=$((f1 - f0)) -v s="$seconds" \
        -v m="$memory" -v t="$startup" 'BEGIN { split(m, kb, " ")
            printf "  round %d  %d output(s)  %-8s %-10s %5.1f frames/s per output, %5.1f MiB (%5.1f), start-up %s s\n",
                r, n, w, p, f / s / n, kb[1] / 1024, kb[2] / 1024, t }'
}

prefix="LP_NUM_THREADS=$LP_NUM_THREADS BENCH_SECONDS=$seconds BENCH_ROUNDS=$rounds"
[ -n "${BENCH_PEERS:-}" ] && prefix="$prefix BENCH_PEERS='$BENCH_PEERS'"
echo "== bare_client_compare: nimbo-wallpaper against a bare layer-shell client on headless sway"
echo "command: $prefix BENCH_CPUS=$cpus bench/bare_client_compare.sh $build"
echo "cores $(taskset -pc $$ | sed 's/.*: //'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

for ((round = 1; round <= rounds; round++)); do
    for setting in "1 solid" "1 bubbles" "2 solid" "2 bubbles"; do
        read -r outputs wallpaper <<<"$setting"
        count=${#programs[@]}
        for ((k = 0; k < count; k++)); do
            measure "$round" "${programs[$(((k + round - 1) % count))]}" "$wallpaper" "$outputs"
        done
    done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo

awk -v hz="$hz" -v order="${programs[*]}" -f "$repo/bench/bare_client_summary.awk" "$results"
[ -z "${BENCH_RESULTS:-}" ] || cp "$results" "$BENCH_RESULTS"
