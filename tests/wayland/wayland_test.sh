#!/usr/bin/env bash
# The Wayland tier: nimbo-wallpaper in a headless sway, one case per run:
#   wayland_test.sh CASE NIMBO-WALLPAPER BUILD-DIR
# Cases:
#   pictures    two outputs in different modes and scales each show their own whole picture
#   set         set changes only the output it names, and every output without one
#   outputs     an output added at run time gets a surface; a removed one is dropped
#   unplug      a set that meets another output's unplug in one pass of the loop still
#               shows its wallpaper, whichever of the two came first
#   fullscreen  a full-screen window stops its output's frames, the other goes on
#   stream      clients that stream bytes at the socket hold up neither the frames, nor
#               other clients, nor a TERM
#   signals     HUP, QUIT, INT and TERM end it as quit does; PIPE and USR1 leave it running
#   broken      a start wallpaper whose text cannot be built (not text, not GLSL, a link
#               error, empty) says why in one line, at start and to a set, which keeps the
#               running wallpaper; query shows the output failed
#   broken_files  the same for files that are no shader (unreadable, a folder, a named pipe,
#               a device, missing)
#   commands    bad commands, a missing wallpaper and a broken socket each give their
#               line and exit code; bad requests leave the wallpaper running
#   install     an installed prefix finds its wallpapers in share/nimbo-wallpaper
#   mouse       a press and a drag on the background reach the pressed output's iMouse alone,
#               in its pixels (a virtual pointer and sway's seat cursor commands)
#   files       set takes a path or a name of the user's folder, in any dialect or a folder;
#               what cannot be shown is refused with exit 1 and its FILE:LINE:COL, and stays
#   power       UPower and power-profiles-daemon on a private system bus set the frame rate
#               query shows (60, 30 on battery, 15 in power-saver mode), which no output draws
#               faster than, heard while every output is paused too
#   tray        on a session bus with a watcher, the tray's choice shows on every output, one of
#               the user's own wallpapers too (one that does not build is disabled), and its
#               exit ends the wallpaper with 0; --no-tray offers no item; completion names the
#               running wallpaper's outputs
set -uo pipefail

case_name="$1"
nimbo="$2"
build="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/session.sh"

# A copy of the program beside its own Resources, with Solid_Bubbles (the first
# wallpaper) replaced by the probe and Mandelbrot by plain blue.
probe_program() {
    local dir="$work/probe"
    mkdir -p "$dir/Resources"
    cp "$nimbo" "$dir/"
    cp -r "$(dirname "$nimbo")/Resources/Shaders" "$dir/Resources/"
    cat >"$dir/Resources/Shaders/Solid_Bubbles.fsh" <<'GLSL'
uniform vec2 iResolution;
void main() { gl_FragColor = vec4(gl_FragCoord.xy / iResolution, 0.0, 1.0); }
GLSL
    cat >"$dir/Resources/Shaders/Mandelbrot.fsh" <<'GLSL'
void main() { gl_FragColor = vec4(0.0, 0.0, 1.0, 1.0); }
GLSL
    chmod -R a+rX "$dir"
    nimbo="$dir/nimbo-wallpaper"
}

# Two headless outputs, 1280 x 720 and 1024 x 768 at scale 2 (a HiDPI monitor: 512 x 384 in the
# compositor's units, every pixel drawn), with the wallpaper drawing on both.
two_outputs() {
    start_sway main 'output HEADLESS-1 mode 1280x720' 'output HEADLESS-2 mode 1024x768 scale 2'
    sway_msg create_output >/dev/null || fail "create_output"
    start_wallpaper
    drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }
    wait_for 10 drawn HEADLESS-1 3 || fail "HEADLESS-1 draws nothing"
    wait_for 10 drawn HEADLESS-2 3 || fail "HEADLESS-2 draws nothing"
}

shows() {  # shows OUTPUT MODE [ARGS]: the output's picture passes picture.py MODE
    local output="$1" mode="$2"
    shift 2
    capture "$output" "$work/$output.ppm"
    python3 "$here/picture.py" "$mode" "$work/$output.ppm" "$@"
}

case_pictures() {
    probe_program
    two_outputs
    local out size
    for out in HEADLESS-1:1280x720 HEADLESS-2:1024x768; do
        size="$(as_user "$nimbo" query | awk -v o="${out%%:*}" '$1 == o { print $2 }')"
        [ "$size" = "${out#*:}" ] || fail "${out%%:*} is $size, not ${out#*:}"
        shows "${out%%:*}" probe || fail "${out%%:*} does not show the whole probe"
    done
}

case_set() {
    probe_program
    two_outputs
    as_user "$nimbo" set Mandelbrot --output HEADLESS-2 || fail "set --output failed"
    eventually_blue() { shows HEADLESS-2 solid 0 0 255; }
    wait_for 5 eventually_blue || fail "HEADLESS-2 did not change"
    shows HEADLESS-1 probe || fail "HEADLESS-1 changed with HEADLESS-2"
    as_user "$nimbo" list | grep -qx '4 Solid_Bubbles ours on HEADLESS-1' || fail "list: $(as_user "$nimbo" list)"
    as_user "$nimbo" list | grep -qx '8 Mandelbrot ours on HEADLESS-2' || fail "list: $(as_user "$nimbo" list)"

    as_user "$nimbo" set 8 || fail "set without --output failed"
    both_blue() { shows HEADLESS-1 solid 0 0 255 && shows HEADLESS-2 solid 0 0 255; }
    wait_for 5 both_blue || fail "set without --output did not reach every output"
}

case_outputs() {
    nested_sway
    start_wallpaper
    listed() { [ "$(as_user "$nimbo" query | wc -l)" -eq "$1" ]; }
    drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }
    wait_for 10 drawn WL-1 3 || fail "WL-1 draws nothing"

    sway_msg create_output >/dev/null || fail "create_output"
    wait_for 10 listed 2 || fail "the new output got no surface: $(as_user "$nimbo" query)"
    wait_for 10 drawn WL-2 3 || fail "WL-2 draws nothing"
    shows WL-2 alive || fail "WL-2 shows no wallpaper"

    unplug WL-2
    wait_for 10 listed 1 || fail "the removed output is still there: $(as_user "$nimbo" query)"
    kill -0 "$wallpaper_pid" 2>/dev/null || fail "the wallpaper died with the output"
    local before
    before="$(frames WL-1)"
    wait_for 5 drawn WL-1 $((before + 3)) || fail "WL-1 stopped with WL-2"
    as_user "$nimbo" set Clouds_2D || fail "set after the removal"
}

# The wallpaper in a sway nested in another, whose outputs are windows that can be closed
# (headless outputs cannot be removed); the outer sway's socket in $outer_sock.
nested_sway() {
    start_sway outer 'output HEADLESS-1 mode 1920x1080'
    outer_sock="$swaysock"
    outer_display="$display" backend=wayland wl_outputs=1 start_sway inner
}

# unplug OUTPUT: closes the nested output's window in the outer sway.
unplug() {
    as_user env SWAYSOCK="$outer_sock" swaymsg "[title=\"wlroots - $1\"] kill" >/dev/null || fail "closing $1"
}

case_unplug() {
    probe_program
    nested_sway
    start_wallpaper
    drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }
    listed() { [ "$(as_user "$nimbo" query | wc -l)" -eq "$1" ]; }
    left_sway() { ! sway_msg -t get_outputs | grep -q "\"$1\""; }
    wait_for 10 drawn WL-1 3 || fail "WL-1 draws nothing"
    # The wallpaper is stopped while the unplug and the request both reach it, so that it meets
    # them in one pass; the order they are sent in is the row's.
    local order wallpaper target picture n=2 set_pid before
    while read -r order wallpaper target picture; do
        sway_msg create_output >/dev/null || fail "create_output"
        wait_for 10 drawn "WL-$n" 3 || fail "WL-$n draws nothing: $(as_user "$nimbo" query)"
        kill -STOP "$wallpaper_pid"
        for step in ${order//,/ }; do
            case "$step" in
                unplug)
                    unplug "WL-$n"
                    wait_for 5 left_sway "WL-$n" || fail "sway kept WL-$n" ;;
                set)
                    if [ "$target" = every ]; then
                        (exec_as_user "$nimbo" set "$wallpaper") >"$work/set.log" 2>&1 &
                    else
                        (exec_as_user "$nimbo" set "$wallpaper" --output "$target") >"$work/set.log" 2>&1 &
                    fi
                    set_pid=$!
                    sleep 0.2 ;;  # the request is in the socket before the wallpaper goes on
            esac
        done
        kill -CONT "$wallpaper_pid"
        wait "$set_pid" || fail "$order $wallpaper on $target: set failed: $(cat "$work/set.log")"
        wait_for 10 listed 1 || fail "$order: WL-$n is still listed: $(as_user "$nimbo" query)"
        before="$(frames WL-1)"
        wait_for 5 drawn WL-1 $((before + 3)) || fail "$order: WL-1 stopped drawing"
        # shellcheck disable=SC2086  # the picture's words are picture.py's arguments
        wait_for 5 shows WL-1 $picture || fail "$order $wallpaper on $target: WL-1 shows $(shows WL-1 $picture)"
        n=$((n + 1))
    done <<'ROWS'
unplug,set   Mandelbrot     WL-1   solid 0 0 255
set,unplug   Solid_Bubbles  WL-1   probe
unplug,set   Mandelbrot     every  solid 0 0 255
set,unplug   Solid_Bubbles  every  probe
ROWS
}

case_fullscreen() {
    two_outputs
    sway_msg 'focus output HEADLESS-1' >/dev/null
    sway_msg 'exec foot --fullscreen sleep 60' >/dev/null || fail "cannot start foot"
    paused() { [ "$(state HEADLESS-1)" = paused ]; }
    wait_for 10 paused || fail "HEADLESS-1 under a full-screen window is not paused: $(as_user "$nimbo" query)"
    local first second
    first="$(frames HEADLESS-1)"
    second="$(frames HEADLESS-2)"
    sleep 0.5
    [ "$(frames HEADLESS-1)" -eq "$first" ] || fail "HEADLESS-1 drew under a full-screen window"
    [ "$(frames HEADLESS-2)" -gt "$second" ] || fail "HEADLESS-2 stopped too"
    [ "$(state HEADLESS-2)" = drawing ] || fail "HEADLESS-2 is not drawing"

    sway_msg '[app_id="foot"] kill' >/dev/null
    drawn() { [ "$(frames HEADLESS-1)" -gt "$first" ]; }
    wait_for 10 drawn || fail "HEADLESS-1 did not come back after the window closed"
}

ended() { ! kill -0 "$wallpaper_pid" 2>/dev/null; }

# ended_cleanly: the wallpaper has ended with 0 and taken its socket with it.
ended_cleanly() {
    wait "$wallpaper_pid"
    local rc=$?
    [ "$rc" -eq 0 ] || fail "the wallpaper ended with $rc: $(cat "$work/wallpaper.log")"
    [ ! -e "$runtime/nimbo-wallpaper/$display.sock" ] || fail "the socket outlived the wallpaper"
}

case_stream() {
    start_sway main 'output HEADLESS-1 mode 640x480'
    start_wallpaper
    drawn() { [ "$(frames HEADLESS-1)" -ge "$1" ] 2>/dev/null; }
    wait_for 10 drawn 3 || fail "nothing drawn"
    local sock="$runtime/nimbo-wallpaper/$display.sock"
    # Two streamers, four writers each on one connection (one alone can be outpaced by the
    # wallpaper's reads). One sends zeros and no line, the other a request and zeros after it;
    # a writer that is hung up on connects again.
    local kind
    for kind in zeros line; do
        (exec_as_user python3 -c '
import os, socket, sys, time
end = time.time() + 15
zeros = bytes(262144)
def connect():
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(0.5)
    s.connect(sys.argv[1])
    if sys.argv[2] == "line":
        s.send(b"query\n")
    return s
s = connect()
first = os.getpid()
for _ in range(3):
    if os.fork() == 0:
        break
# The case ends the first writer; the others follow it.
while time.time() < end and first in (os.getpid(), os.getppid()):
    try:
        s.send(zeros)
    except OSError:
        s.close()
        time.sleep(0.001)
        try:
            s = connect()
        except OSError:
            pass
' "$sock" "$kind") >/dev/null 2>&1 &
        session_pids+=($!)
    done
    sleep 0.5
    # Queries straight on the socket, timed from connecting to the end of the reply.
    as_user python3 - "$sock" <<'PY' || fail "query while clients stream"
import socket, sys, time
for _ in range(5):
    start = time.monotonic()
    s = socket.socket(socket.AF_UNIX)
    s.settimeout(5)
    s.connect(sys.argv[1])
    s.sendall(b"query\n")
    reply = b""
    while chunk := s.recv(4096):
        reply += chunk
    took = time.monotonic() - start
    assert reply.startswith(b"ok\nHEADLESS-1 640x480 drawing"), reply
    assert took < 0.5, f"query answered after {took:.2f} s"
    time.sleep(0.1)
PY
    local before
    before="$(frames HEADLESS-1)"
    wait_for 2 drawn $((before + 10)) || fail "frames stalled while clients stream: $before, then $(frames HEADLESS-1)"
    kill -TERM "$wallpaper_pid"
    wait_for 1 ended || fail "TERM did not end the wallpaper within 1 s while clients stream"
    ended_cleanly
}

case_signals() {
    start_sway main 'output HEADLESS-1 mode 640x480'
    local signal
    for signal in HUP QUIT INT TERM; do
        start_wallpaper
        kill -s "$signal" "$wallpaper_pid"
        wait_for 5 ended || fail "$signal did not end the wallpaper"
        ended_cleanly
    done
    start_wallpaper
    for signal in PIPE USR1; do
        kill -s "$signal" "$wallpaper_pid"
        sleep 0.2
        kill -0 "$wallpaper_pid" 2>/dev/null || fail "$signal ended the wallpaper"
        as_user "$nimbo" query >/dev/null || fail "no answer after $signal"
    done
}

# break_start_wallpaper HOW: makes the probe program's Solid_Bubbles.fsh what HOW says.
break_start_wallpaper() {
    local shaders="$work/probe/Resources/Shaders"
    local file="$shaders/Solid_Bubbles.fsh"
    rm -rf "$file"
    case "$1" in
        random) python3 -c 'import random, sys; sys.stdout.buffer.write(random.Random(20).randbytes(50 << 20))' >"$file" ;;
        syntax) printf 'void main()\n{\n    gl_FragColor = vec4(1.0)\n}\n' >"$file" ;;
        link) printf '\nvarying vec3 v_position;\nvoid main()\n{\n    gl_FragColor = vec4(v_position, 1.0);\n}\n' >"$file" ;;
        unreadable) echo 'void main() {}' >"$file"; chmod 000 "$file" ;;
        directory) mkdir "$file" ;;
        pipe) mkfifo -m 644 "$file" ;;
        device) ln -s /dev/zero "$file" ;;
        empty) : >"$file" ;;
        no-shaders) rm -rf "$shaders" ;;
    esac
    [ "$1" = unreadable ] || chmod -R a+rX "$work/probe/Resources"
}

# broken_start_wallpapers: for each "HOW|GLOB" row on stdin, a start wallpaper broken that way.
broken_start_wallpapers() {
    start_sway main 'output HEADLESS-1 mode 640x480'
    local shaders="$work/probe/Resources/Shaders" program="$nimbo" how glob line
    while IFS='|' read -r how glob; do
        nimbo="$program"
        probe_program
        break_start_wallpaper "$how"
        local file="$shaders/Solid_Bubbles.fsh"
        (exec_as_user "$nimbo") >"$work/wallpaper.out" 2>"$work/wallpaper.err" &
        wallpaper_pid=$!
        session_pids+=("$wallpaper_pid")
        # The socket answers before the output has its surface.
        listed() { as_user "$nimbo" query | grep -q '^HEADLESS-1 '; }
        wait_for 10 listed || fail "$how: no HEADLESS-1 in query: $(cat "$work/wallpaper.err")"
        # shellcheck disable=SC2053  # the row's glob is a pattern
        [[ "$(cat "$work/wallpaper.err")" == "nimbo-wallpaper: $file"$glob ]] ||
            fail "$how: at start it said '$(cat "$work/wallpaper.err")'"
        [ "$(wc -l <"$work/wallpaper.err")" -eq 1 ] || fail "$how: more than one line at start"
        line="$(cat "$work/wallpaper.err")"
        as_user "$nimbo" query | grep -q '^HEADLESS-1 640x480 failed Solid_Bubbles ' ||
            fail "$how: query says $(as_user "$nimbo" query)"
        expect 1 "$line" "$nimbo" set Solid_Bubbles

        # A wallpaper that works replaces nothing but the failure; the broken one is then
        # refused and the working one stays.
        if [ "$how" = no-shaders ]; then
            expect 1 "nimbo-wallpaper: $shaders/Mandelbrot.fsh: error: cannot read: No such file or directory" \
                "$nimbo" set Mandelbrot
        else
            as_user "$nimbo" set Mandelbrot || fail "$how: set Mandelbrot"
            eventually_blue() { shows HEADLESS-1 solid 0 0 255; }
            wait_for 5 eventually_blue || fail "$how: Mandelbrot not shown"
            expect 1 "$line" "$nimbo" set 4
            as_user "$nimbo" query | grep -q '^HEADLESS-1 640x480 drawing Mandelbrot ' ||
                fail "$how: after the refused set, query says $(as_user "$nimbo" query)"
            shows HEADLESS-1 solid 0 0 255 || fail "$how: the refused set changed the picture"
        fi
        as_user "$nimbo" quit || fail "$how: quit"
        wait_for 5 ended || fail "$how: quit did not end it"
        ended_cleanly
        rm -rf "$work/probe"
    done
}

# Two cases, so that each stays short under the sanitizers: texts that do not build, and files
# that are not shaders at all.
case_broken() {
    broken_start_wallpapers <<'ROWS'
random|:1:1: error: syntax error, unexpected *
syntax|:4:1: error: syntax error, unexpected '}'*
link|:2:14: error: vertex shader output `v_position' declared as type `vec4', but fragment shader input declared as type `vec3'
empty|: error: is empty
ROWS
}

case_broken_files() {
    broken_start_wallpapers <<'ROWS'
unreadable|: error: cannot read: Permission denied
directory|: error: is a directory, not a shader file
pipe|: error: is a named pipe, not a shader file
device|: error: is a device, not a shader file
no-shaders|: error: cannot read: No such file or directory
ROWS
}

# expect CODE LINE ARGS...: the command fails with CODE and says LINE on stderr, alone.
expect() {
    local code="$1" line="$2" rc
    shift 2
    as_user "$@" >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq "$code" ] || fail "'$*' exited $rc, not $code ($(cat "$work/err"))"
    [ "$(cat "$work/err")" = "$line" ] || fail "'$*' said '$(cat "$work/err")', not '$line'"
    [ ! -s "$work/out" ] || fail "'$*' printed '$(cat "$work/out")'"
}

case_commands() {
    start_sway main 'output HEADLESS-1 mode 800x600'
    expect 3 "nimbo-wallpaper: no nimbo-wallpaper is running on $display" "$nimbo" query
    expect 1 "nimbo-wallpaper: cannot connect to a Wayland compositor (is WAYLAND_DISPLAY set?)" \
        env WAYLAND_DISPLAY=nowhere-0 "$nimbo"
    start_weston
    expect 1 "nimbo-wallpaper: this Wayland compositor has no layer-shell (wlr-layer-shell-unstable-v1), which a wallpaper needs" \
        env WAYLAND_DISPLAY=weston-0 "$nimbo"

    as_user "$nimbo" --help | grep -q '^usage: nimbo-wallpaper ' || fail "--help"

    # A runtime folder that others may write to is refused, by the wallpaper and the commands,
    # and gets nothing of ours.
    local mode open_run
    for mode in 0777 1777; do
        open_run="$work/run-$mode"
        install -d -m "$mode" -o "$test_user" -g "$test_user" "$open_run"
        local said="nimbo-wallpaper: XDG_RUNTIME_DIR $open_run is writable by other users (mode $mode): it must be this user's alone"
        expect 1 "$said" env XDG_RUNTIME_DIR="$open_run" "$nimbo"
        expect 1 "$said" env XDG_RUNTIME_DIR="$open_run" "$nimbo" query
        [ -z "$(ls -A "$open_run")" ] || fail "mode $mode: $(ls -A "$open_run") was made in it"
    done
    # A socket path longer than a Unix socket takes: said before anything is made.
    local long_run="$work/$(printf 'r%.0s' {1..100})"
    install -d -m 700 -o "$test_user" -g "$test_user" "$long_run"
    local long_sock="$long_run/nimbo-wallpaper/$display.sock"
    expect 1 "nimbo-wallpaper: the socket path $long_sock is too long (${#long_sock} bytes, at most 107)" \
        env XDG_RUNTIME_DIR="$long_run" "$nimbo"
    [ -z "$(ls -A "$long_run")" ] || fail "a socket path too long left $(ls -A "$long_run")"
    # A folder where the socket goes.
    local sock="$runtime/nimbo-wallpaper/$display.sock"
    install -d -m 700 -o "$test_user" -g "$test_user" "$(dirname "$sock")" "$sock"
    expect 1 "nimbo-wallpaper: cannot listen on $sock: a folder is in the way" "$nimbo"
    rmdir "$sock"

    start_wallpaper
    expect 2 "nimbo-wallpaper: no wallpaper named 'Sunset' (see 'nimbo-wallpaper list')" "$nimbo" set Sunset
    expect 2 "nimbo-wallpaper: no wallpaper named '9' (see 'nimbo-wallpaper list')" "$nimbo" set 9
    expect 2 "nimbo-wallpaper: unknown command 'frobnicate' (set, list, query or quit)" "$nimbo" frobnicate
    # Start options: --backend NAME and --no-tray, once each; nothing else starts the wallpaper.
    expect 2 "nimbo-wallpaper: '--tray' is not a start option (--backend NAME, --no-tray; --help for more)" \
        "$nimbo" --no-tray --tray
    expect 2 "nimbo-wallpaper: '--no-tray' is not a start option (--backend NAME, --no-tray; --help for more)" \
        "$nimbo" --no-tray --backend wayland --no-tray
    expect 2 "nimbo-wallpaper: --output needs one output name" "$nimbo" set 1 --output
    expect 1 "nimbo-wallpaper: no output named 'DP-9'" "$nimbo" set 1 --output DP-9

    # Requests no client of ours sends: too long, binary, cut short, a flood of clients.
    as_user python3 - "$runtime/nimbo-wallpaper/$display.sock" <<'PY' 2>"$work/raw.log" || fail "raw requests: $(tail -n 3 "$work/raw.log")"
import socket, sys
def ask(data, close=True):
    s = socket.socket(socket.AF_UNIX)
    s.connect(sys.argv[1])
    s.sendall(data)
    if close:
        s.shutdown(socket.SHUT_WR)
    s.settimeout(5)
    reply = b""
    while chunk := s.recv(4096):
        reply += chunk
    return reply
assert ask(b"x" * 4096) == b"error request too long\n", "long"
assert ask(b"set 1\0\xff\n") == b"error request is not plain text\n", "binary"
assert ask(b"qu") == b"error unknown request\n", "cut short"
idle = [socket.socket(socket.AF_UNIX) for _ in range(12)]
for s in idle:
    s.connect(sys.argv[1])
for s in idle:
    s.close()
assert ask(b"query\n").startswith(b"ok\nHEADLESS-1 800x600 drawing"), "query after the flood"
PY
    kill -0 "$wallpaper_pid" 2>/dev/null || fail "bad requests killed the wallpaper"

    # The socket is the user's alone: a private folder, mode 0600, and another uid (root here,
    # which the file modes do not stop) is hung up on without an answer.
    [ "$(stat -c %a "$(dirname "$sock")")" = 700 ] || fail "the socket's folder is $(stat -c %a "$(dirname "$sock")")"
    [ "$(stat -c %a "$sock")" = 600 ] || fail "the socket is $(stat -c %a "$sock")"
    local stranger
    # The hang-up may come before the request is sent, while it is sent or after it.
    stranger="$(python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.settimeout(5)
try:
    s.sendall(b"quit\n")
    print(repr(s.recv(100)))
except (BrokenPipeError, ConnectionResetError):
    print("hung up")
' "$sock")"
    [ "$stranger" = "b''" ] || [ "$stranger" = "hung up" ] || fail "another user got an answer: $stranger"
    kill -0 "$wallpaper_pid" 2>/dev/null || fail "another user's quit was obeyed"

    # A second wallpaper for the same display hands over and ends at once.
    as_user timeout 5 "$nimbo" || fail "the second wallpaper did not end with 0"
    kill -0 "$wallpaper_pid" 2>/dev/null || fail "the second wallpaper ended the first"

    # Something else on the socket: it hangs up, or answers nonsense.
    local fake="$runtime/nimbo-wallpaper/fake-1.sock" answer
    for answer in "" "hello"; do
        as_user python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1)
print("ready", flush=True)
c, _ = s.accept(); c.recv(100); c.sendall(sys.argv[2].encode()); c.close(); os.unlink(sys.argv[1])
' "$fake" "$answer" >"$work/fake.log" 2>&1 &
        session_pids+=($!)
        wait_for 5 test -S "$fake" || fail "fake socket"
        if [ -z "$answer" ]; then
            expect 4 "nimbo-wallpaper: the connection to the running nimbo-wallpaper broke" \
                env WAYLAND_DISPLAY=fake-1 "$nimbo" list
        else
            expect 4 "nimbo-wallpaper: the running nimbo-wallpaper sent a reply that makes no sense" \
                env WAYLAND_DISPLAY=fake-1 "$nimbo" list
        fi
        wait_for 5 test ! -e "$fake" || fail "fake socket stays"
    done

    as_user "$nimbo" quit || fail "quit failed"
    wait_for 5 ended || fail "quit did not end the wallpaper"
    ended_cleanly
}

case_power() {
    local helper="$work/fake_upower" address
    cp "$build/tests/posix/power/fake_upower" "$helper" && chmod a+rx "$helper" || fail "no fake_upower in $build"
    # The bus, UPower and the wallpaper all run as the test user: the bus admits its own user.
    (exec_as_user dbus-daemon --session --nofork --nopidfile --print-address=1) >"$work/bus.address" 2>"$work/bus.log" &
    session_pids+=($!)
    wait_for 5 grep -q . "$work/bus.address" || fail "no private bus"
    address="$(head -n1 "$work/bus.address")"
    mkfifo -m 666 "$work/power.fifo"
    (exec_as_user "$helper" "$address") <"$work/power.fifo" >"$work/upower.out" 2>"$work/upower.log" &
    session_pids+=($!)
    exec 7>"$work/power.fifo"
    wait_for 5 grep -qx ready "$work/upower.out" || fail "the fake UPower did not start"
    user_env=(DBUS_SYSTEM_BUS_ADDRESS="$address")

    start_sway main 'output HEADLESS-1 mode 1280x720'
    start_wallpaper
    limit_is() { [ "$(as_user "$nimbo" query | awk '$1 == "HEADLESS-1" { print $NF }')" = "$1" ]; }
    tell() { echo "$1" >&7; }
    # No output is drawn faster than the limit: between two queries, at most the frames the time
    # between them allows (from before the first answer to after the second) and one.
    at_most() {
        local a f0 f1 b
        a="$(date +%s%N)"; f0="$(frames HEADLESS-1)"; sleep 2; f1="$(frames HEADLESS-1)"; b="$(date +%s%N)"
        local allowed=$(((b - a) * $1 / 1000000000 + 1))
        [ $((f1 - f0)) -le "$allowed" ] || fail "$((f1 - f0)) frames in $(((b - a) / 1000000)) ms with a limit of $1"
        [ $((f1 - f0)) -gt 0 ] || fail "no frames in 2 s with a limit of $1"
    }
    wait_for 5 limit_is 60 || fail "on mains the limit is not 60: $(as_user "$nimbo" query)"
    tell battery
    wait_for 5 limit_is 30 || fail "on battery the limit is not 30: $(as_user "$nimbo" query)"
    at_most 30
    tell power-saver
    wait_for 5 limit_is 15 || fail "in power-saver mode the limit is not 15: $(as_user "$nimbo" query)"
    at_most 15
    tell mains
    sleep 0.5
    limit_is 15 || fail "power-saver mode on mains is not 15: $(as_user "$nimbo" query)"
    tell balanced
    wait_for 5 limit_is 60 || fail "back on mains the limit is not 60: $(as_user "$nimbo" query)"
    # Paused under a full-screen window, the wallpaper still hears the bus.
    sway_msg 'exec foot --fullscreen sleep 600' >/dev/null
    paused() { [ "$(state HEADLESS-1)" = paused ]; }
    wait_for 10 paused || fail "the output did not pause under a full-screen window"
    tell battery
    wait_for 5 limit_is 30 || fail "while paused the battery was not heard: $(as_user "$nimbo" query)"
    exec 7>&-
}

case_install() {
    local prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install"
    chmod -R a+rX "$prefix"
    [ -f "$prefix/share/nimbo-wallpaper/Shaders/Solid_Bubbles.fsh" ] || fail "no shaders installed"
    [ ! -e "$prefix/bin/Resources" ] || fail "Resources installed beside the program"
    start_sway main 'output HEADLESS-1 mode 800x600'
    nimbo="$prefix/bin/nimbo-wallpaper"
    start_wallpaper
    drawn() { [ "$(frames HEADLESS-1)" -ge 3 ] 2>/dev/null; }
    wait_for 10 drawn || fail "nothing drawn"
    shows HEADLESS-1 alive || fail "the installed wallpaper found no shaders"
}

# A session bus for the test user at $XDG_RUNTIME_DIR/bus, where sd-bus looks when
# DBUS_SESSION_BUS_ADDRESS is not set, and Debian's StatusNotifierWatcher on it.
start_session_bus() {
    (exec_as_user dbus-daemon --session --nofork --address="unix:path=$runtime/bus") >"$work/dbus.log" 2>&1 &
    session_pids+=($!)
    wait_for 10 test -S "$runtime/bus" || fail "the session bus did not start"
    (exec_as_user status-notifier-watcher) >"$work/watcher.log" 2>&1 &
    session_pids+=($!)
    # Not `busctl status`, which reads the owner's credentials from /proc (a chroot may not give them).
    wait_for 10 as_user busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher ProtocolVersion || fail "no watcher"
}

# The bus name of the item the watcher lists, or nothing.
tray_item() {
    as_user busctl --user --json=short get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
        python3 -c 'import json, sys; items = json.load(sys.stdin)["data"]; print(items[0].split("/")[0]) if items else sys.exit(1)'
}

case_tray() {
    probe_program
    start_session_bus
    two_outputs
    wait_for 10 tray_item || fail "the watcher lists no item"
    local item
    item="$(tray_item)"
    # Item 10 is the first row of the third submenu: Mandelbrot, blue in the probe program.
    as_user busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu Event isvu 10 clicked s "" 0 ||
        fail "the click was not taken"
    both_blue() { shows HEADLESS-1 solid 0 0 255 && shows HEADLESS-2 solid 0 0 255; }
    wait_for 5 both_blue || fail "the tray's choice did not reach every output"
    [ "$(as_user "$nimbo" query | awk '{ print $4 }' | sort -u)" = Mandelbrot ] ||
        fail "query after the tray's choice: $(as_user "$nimbo" query)"

    # The user's own wallpapers (in HOME's default folder), listed when the bar reads the menu:
    # 15 their submenu, 16-17 its rows. One is shown on every output; one that does not build
    # keeps the picture and is disabled.
    local mine="$work/.local/share/nimbo-wallpaper/shaders" menu=(/StatusNotifierItem/Menu com.canonical.dbusmenu)
    mkdir -p "$mine"
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(1.0, 0.0, 0.0, 1.0);\n}\n' >"$mine/Red.glsl"
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = undeclared;\n}\n' >"$mine/Typo.glsl"
    chmod -R a+rX "$work/.local"
    as_user busctl --user call "$item" "${menu[@]}" GetLayout iias -- 15 -1 0 | grep -q '"Red".*"Typo"' ||
        fail "the menu does not list the user's wallpapers: $(as_user busctl --user call "$item" "${menu[@]}" GetLayout iias -- 0 -1 0)"
    as_user busctl --user call "$item" "${menu[@]}" Event isvu 16 clicked s "" 0 || fail "the click on Red was not taken"
    both_red() { shows HEADLESS-1 solid 255 0 0 && shows HEADLESS-2 solid 255 0 0; }
    wait_for 5 both_red || fail "the tray's choice of Red did not reach every output"
    [ "$(as_user "$nimbo" query | awk '{ print $4 }' | sort -u)" = Red ] || fail "query after Red: $(as_user "$nimbo" query)"
    as_user busctl --user call "$item" "${menu[@]}" Event isvu 17 clicked s "" 0 || fail "the click on Typo was not taken"
    wait_for 5 grep -q 'Typo.glsl:3:' "$work/wallpaper.log" || fail "Typo's error was not said: $(cat "$work/wallpaper.log")"
    [ "$(as_user busctl --user call "$item" "${menu[@]}" GetProperty is 17 enabled)" = "v b false" ] ||
        fail "Typo is not disabled after it was refused"
    both_red || fail "the refused Typo changed the picture"

    # The completion asks the running wallpaper for its outputs.
    local offered
    install -m 644 "$build/posix/nimbo-wallpaper.bash" "$work/completion.bash"
    offered="$(as_user bash -c 'source "$1"; COMP_WORDS=("$2" set 8 --output ""); COMP_CWORD=4; _nimbo_wallpaper
        printf "%s " "${COMPREPLY[@]}"' _ "$work/completion.bash" "$nimbo")"
    [ "$offered" = "HEADLESS-1 HEADLESS-2 " ] || fail "completion of --output offered '$offered'"

    as_user busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu Event isvu 14 clicked s "" 0 ||
        fail "exit was not taken"
    ended() { ! kill -0 "$wallpaper_pid" 2>/dev/null; }
    wait_for 5 ended || fail "exit did not end the wallpaper"
    wait "$wallpaper_pid"
    [ $? -eq 0 ] || fail "the wallpaper ended with a failure after exit: $(cat "$work/wallpaper.log")"

    start_wallpaper "$nimbo" --no-tray
    sleep 0.5
    if tray_item >/dev/null 2>&1; then fail "--no-tray offered an item"; fi
    [ ! -s "$work/wallpaper.log" ] || fail "the wallpaper said: $(cat "$work/wallpaper.log")"
}

# pixel OUTPUT X Y: "R G B" of one pixel of the output's picture.
pixel() {
    capture "$1" "$work/$1.ppm"
    PYTHONPATH="$here/.." python3 -c '
import sys
from ppm import read_ppm
w, h, rgb = read_ppm(sys.argv[1])
i = 3 * (int(sys.argv[3]) * w + int(sys.argv[2]))
print(*rgb[i:i + 3])' "$work/$1.ppm" "$2" "$3"
}

# near OUTPUT X Y R G B: that pixel is within 3 of R G B.
near() {
    local got
    got="$(pixel "$1" "$2" "$3")" || return 1
    read -r r g b <<<"$got"
    [ $((r - $4)) -le 3 ] && [ $(($4 - r)) -le 3 ] && [ $((g - $5)) -le 3 ] && [ $(($5 - g)) -le 3 ] &&
        [ $((b - $6)) -le 3 ] && [ $(($6 - b)) -le 3 ]
}

# The left button on the background reaches iMouse of the output pressed on, in its own pixels.
# The headless sway has no input device, so a virtual pointer (tests/wayland/virtual_mouse) gives
# its seat a pointer; sway's own `seat seat0 cursor` commands then place and press it, and the
# virtual pointer drags (sway's cursor set warps the cursor without a motion event). The
# wallpaper shows iMouse: red while the button is down, green x / width, blue y / height.
case_mouse() {
    start_sway main 'output HEADLESS-1 mode 640x480 position 0 0' 'output HEADLESS-2 mode 800x600 position 640 0 scale 2'
    sway_msg create_output >/dev/null || fail "create_output"
    start_wallpaper
    cat >"$work/press.glsl" <<'GLSL'
void mainImage(out vec4 colour, in vec2 at)
{
    colour = vec4(iMouse.z > 0.0 ? 1.0 : 0.0, iMouse.x / iResolution.x, iMouse.y / iResolution.y, 1.0);
}
GLSL
    chmod a+r "$work/press.glsl"
    as_user "$nimbo" set "$work/press.glsl" || fail "set of a Shadertoy file failed"
    install -m 755 "$build/tests/wayland/virtual_mouse" "$work/virtual_mouse"
    mkfifo -m 666 "$work/mouse.in"
    (exec_as_user "$work/virtual_mouse" 1040 480 <"$work/mouse.in" >"$work/mouse.log" 2>&1) &
    session_pids+=($!)
    exec 7>"$work/mouse.in"
    has_pointer() { sway_msg -t get_seats | grep -q '"capabilities": [13]'; }
    wait_for 10 has_pointer || fail "the virtual pointer gave the seat no pointer"
    # Both outputs show iMouse all zero: black, until a press.
    wait_for 5 near HEADLESS-1 8 8 0 0 0 || fail "HEADLESS-1 before a press: $(pixel HEADLESS-1 8 8)"

    cursor() { sway_msg "seat seat0 cursor $*" >/dev/null || fail "seat seat0 cursor $*"; }
    # Pressed at (160, 120) of HEADLESS-1: x 1/4 of its width, y 3/4 of its height from the bottom.
    cursor set 160 120
    cursor press button1
    wait_for 5 near HEADLESS-1 8 8 255 64 191 || fail "the press: $(pixel HEADLESS-1 8 8)"
    near HEADLESS-2 8 8 0 0 0 || fail "HEADLESS-2 got HEADLESS-1's press: $(pixel HEADLESS-2 8 8)"
    # Dragged to (320, 360): a warp of the seat's cursor is no motion, the mouse's move is.
    echo "move 320 360" >&7
    wait_for 5 near HEADLESS-1 8 8 255 128 64 || fail "the drag: $(pixel HEADLESS-1 8 8)"
    cursor release button1
    wait_for 5 near HEADLESS-1 8 8 0 128 64 || fail "the release: $(pixel HEADLESS-1 8 8)"

    # HEADLESS-2 is 400 x 300 in the layout at scale 2: (100, 75) of it is pixel (200, 150) of 800 x 600.
    cursor set 740 75
    cursor press button1
    wait_for 5 near HEADLESS-2 8 8 255 64 191 || fail "the press on HEADLESS-2: $(pixel HEADLESS-2 8 8)"
    cursor release button1
    near HEADLESS-1 8 8 0 128 64 || fail "HEADLESS-1 got HEADLESS-2's press: $(pixel HEADLESS-1 8 8)"
}

# set with a path or a name of the user's own folder: a file of any dialect and a folder show;
# one that cannot be shown is refused with exit 1 and its first error, FILE:LINE:COL in the file's
# own lines, and the wallpaper on screen stays; list gives every wallpaper with its dialect.
case_files() {
    probe_program
    start_sway main 'output HEADLESS-1 mode 640x480'
    mine="$work/data/nimbo-wallpaper/shaders"
    mkdir -p "$mine" "$work/bad"
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(0.0, 1.0, 0.0, 1.0);\n}\n' >"$mine/Green.glsl"
    printf 'uniform vec2 u_resolution;\nvoid main()\n{\n    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n}\n' >"$work/magenta.frag"
    mkdir -p "$mine/Counter"
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = texture(iChannel0, f / iResolution.xy) + vec4(1.0 / 256.0);\n}\n' >"$mine/Counter/Buffer A.glsl"
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(0.0, 0.0, texture(iChannel0, f / iResolution.xy).r, 1.0);\n}\n' >"$mine/Counter/Image.glsl"
    printf '[Buffer A]\niChannel0 = "Buffer A"\n\n[Image]\niChannel0 = "Buffer A"\n' >"$mine/Counter/wallpaper.toml"
    # What cannot be shown.
    printf 'void mainImage(out vec4 c, in vec2 f)\n{\n    c = vec4(1.0);\n    c.r = undeclared;\n}\n' >"$work/bad/typo.glsl"
    head -c 50000000 /dev/zero | tr '\0' 'a' >"$work/bad/huge.glsl"
    printf 'void mainImage(out vec4 c, in vec2 f) { c = vec4(1); }\n\x01\x02\x03\n' >"$work/bad/binary.glsl"
    printf 'void mainImage(out vec4 c, in vec2 f) { c = vec4(1); }\n' | iconv -t UTF-16 >"$work/bad/utf16.glsl"
    mkdir -p "$work/bad/empty-folder" "$work/bad/manifest" "$work/bad/loop" "$work/bad/image"
    printf 'void mainImage(out vec4 c, in vec2 f) { c = vec4(1); }\n' >"$work/bad/manifest/Image.glsl"
    printf '[Image]\niChannel0 = { buffer = "Q" }\n' >"$work/bad/manifest/wallpaper.toml"
    for pass in "Buffer A" "Buffer B" Image; do
        printf 'void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f); }\n' >"$work/bad/loop/$pass.glsl"
    done
    printf '[Buffer A]\niChannel0 = "Buffer B"\n\n[Buffer B]\niChannel0 = "Buffer A"\n\n[Image]\niChannel0 = "Buffer A"\n' >"$work/bad/loop/wallpaper.toml"
    printf 'void mainImage(out vec4 c, in vec2 f) { c = texture(iChannel0, f); }\n' >"$work/bad/image/Image.glsl"
    printf '\x89PNG\r\n\x1a\nnot really a picture' >"$work/bad/image/stone.png"
    printf '[Image]\niChannel0 = "stone.png"\n' >"$work/bad/image/wallpaper.toml"
    # A picture of 30000 x 30000 pixels, as its header says.
    mkdir -p "$work/bad/big"
    cp "$work/bad/image/Image.glsl" "$work/bad/image/wallpaper.toml" "$work/bad/big/"
    python3 -c '
import struct, sys, zlib
header = struct.pack(">IIBBBBB", 30000, 30000, 8, 6, 0, 0, 0)
chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IEND", b""))' >"$work/bad/big/stone.png"
    chmod -R a+rX "$work/data" "$work/bad" "$work/magenta.frag"
    # The user's folder comes from XDG_DATA_HOME, for the wallpaper and the command line alike.
    as_mine() { as_user env XDG_DATA_HOME="$work/data" "$@"; }
    (exec_as_user env XDG_DATA_HOME="$work/data" "$nimbo") >"$work/wallpaper.log" 2>&1 &
    wallpaper_pid=$!
    session_pids+=("$wallpaper_pid")
    wait_for 10 as_user "$nimbo" query || fail "nimbo-wallpaper did not answer"

    as_mine "$nimbo" set Green || fail "set of a name in the user's folder failed"
    wait_for 5 shows HEADLESS-1 solid 0 255 0 || fail "Green is not shown"
    as_user "$nimbo" list >"$work/list" || fail "list failed"
    grep -qx '4 Solid_Bubbles ours' "$work/list" || fail "list: $(cat "$work/list")"
    grep -qx -- '- Counter folder' "$work/list" || fail "list: $(cat "$work/list")"
    grep -qx -- '- Green shadertoy on HEADLESS-1' "$work/list" || fail "list: $(cat "$work/list")"
    # A relative path is the command line's own folder's ($work here).
    as_user "$nimbo" set magenta.frag || fail "set of a path in the current folder failed"
    wait_for 5 shows HEADLESS-1 solid 255 0 255 || fail "the Book of Shaders file is not shown"
    as_user "$nimbo" query | grep -q '^HEADLESS-1 640x480 drawing magenta ' || fail "query: $(as_user "$nimbo" query)"
    # A buffer that adds 1/256 to itself each frame: its picture grows frame after frame.
    # A change of render scale (a loaded machine) starts the buffers again at the new size, so the
    # count is judged over a second in which the scale stayed as it was.
    as_mine "$nimbo" set Counter || fail "set of a wallpaper folder failed"
    counter_scale() { as_user "$nimbo" query | grep '^HEADLESS-1 ' | grep -o ' scale [0-9.]*'; }
    local counted=0 attempt scale_before
    for attempt in 1 2 3; do
        sleep 1
        scale_before="$(counter_scale)"
        capture HEADLESS-1 "$work/counter1.ppm"
        sleep 1
        capture HEADLESS-1 "$work/counter2.ppm"
        [ "$(counter_scale)" = "$scale_before" ] || continue
        counted="$(PYTHONPATH="$here/.." python3 -c '
import sys
from ppm import read_ppm
a = read_ppm(sys.argv[1])[2][2]; b = read_ppm(sys.argv[2])[2][2]
print(1 if 0 < a < b or (a == 255 and b == 255) else 0)' "$work/counter1.ppm" "$work/counter2.ppm")"
        break
    done
    [ "$counted" = 1 ] || fail "the buffer does not count up"
    as_user bash -c 'cd / && exec "$1" set magenta.frag' _ "$nimbo" 2>/dev/null
    [ $? -eq 2 ] || fail "magenta.frag was found from another folder"

    local bad="$work/bad" row line
    local -a rows=(
        # Mesa's column, as nimbo-shader check gives it for the same line in our own dialect.
        "$bad/typo.glsl|$bad/typo.glsl:4:8: error: \`undeclared' undeclared"
        "$bad/huge.glsl|$bad/huge.glsl: error: is 47.7 MB: a shader file is at most 1.0 MB"
        "$bad/binary.glsl|$bad/binary.glsl: error: is not a text file: it holds binary bytes"
        "$bad/utf16.glsl|$bad/utf16.glsl: error: is UTF-16 text: save it as UTF-8"
        "$bad/empty-folder|$bad/empty-folder: error: "
        "$bad/manifest|$bad/manifest/wallpaper.toml:2: error: "
        "$bad/loop|$bad/loop/wallpaper.toml:"
        "$bad/image|$bad/image/wallpaper.toml:2: error: stone.png is not a PNG or JPEG image"
        "$bad/big|$bad/big/wallpaper.toml:2: error: stone.png is 30000x30000: an image is at most"
        "$bad/missing.glsl|$bad/missing.glsl: error: cannot read: there is no such file"
    )
    for row in "${rows[@]}"; do
        as_user "$nimbo" set "${row%%|*}" >"$work/out" 2>"$work/err"
        local rc=$?
        [ "$rc" -eq 1 ] || fail "set ${row%%|*} exited $rc, not 1: $(cat "$work/err")"
        line="$(cat "$work/err")"
        [ "$(wc -l <"$work/err")" -eq 1 ] || fail "set ${row%%|*} said more than one line: $line"
        [[ "$line" == "nimbo-wallpaper: ${row#*|}"* ]] || fail "set ${row%%|*} said '$line', not 'nimbo-wallpaper: ${row#*|}...'"
        kill -0 "$wallpaper_pid" 2>/dev/null || fail "the wallpaper died of ${row%%|*}"
        as_user "$nimbo" query | grep -q '^HEADLESS-1 640x480 drawing Counter ' ||
            fail "${row%%|*} changed the wallpaper: $(as_user "$nimbo" query)"
    done
    local before
    before="$(frames HEADLESS-1)"
    drawn() { [ "$(frames HEADLESS-1)" -ge "$1" ] 2>/dev/null; }
    wait_for 5 drawn $((before + 3)) || fail "the wallpaper stopped drawing after the refusals"
}

"case_$case_name"
echo "PASS: $case_name"
