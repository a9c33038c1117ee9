#!/usr/bin/env bash
# The Wayland tier: nimbo-wallpaper in a headless sway, one case per run:
#   wayland_test.sh CASE NIMBO-WALLPAPER BUILD-DIR
# Cases:
#   pictures    two outputs in different modes and scales each show their own whole picture
#   set         set changes only the output it names, and every output without one
#   outputs     an output added at run time gets a surface; a removed one is dropped
#   fullscreen  a full-screen window stops its output's frames, the other goes on
#   commands    bad commands, a missing wallpaper and a broken socket each give their
#               line and exit code; bad requests leave the wallpaper running
#   install     an installed prefix finds its wallpapers in share/nimbo-wallpaper
#   tray        on a session bus with a watcher, the tray's choice shows on every output and its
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
    as_user "$nimbo" list | grep -qx '4 Solid_Bubbles on HEADLESS-1' || fail "list: $(as_user "$nimbo" list)"
    as_user "$nimbo" list | grep -qx '8 Mandelbrot on HEADLESS-2' || fail "list: $(as_user "$nimbo" list)"

    as_user "$nimbo" set 8 || fail "set without --output failed"
    both_blue() { shows HEADLESS-1 solid 0 0 255 && shows HEADLESS-2 solid 0 0 255; }
    wait_for 5 both_blue || fail "set without --output did not reach every output"
}

case_outputs() {
    # Headless outputs of this sway cannot be removed, so the wallpaper runs in a
    # sway nested in another, whose outputs are windows that can be closed.
    start_sway outer 'output HEADLESS-1 mode 1920x1080'
    local outer_sock="$swaysock"
    outer_display="$display" backend=wayland wl_outputs=1 start_sway inner
    start_wallpaper
    listed() { [ "$(as_user "$nimbo" query | wc -l)" -eq "$1" ]; }
    drawn() { [ "$(frames "$1")" -ge "$2" ] 2>/dev/null; }
    wait_for 10 drawn WL-1 3 || fail "WL-1 draws nothing"

    sway_msg create_output >/dev/null || fail "create_output"
    wait_for 10 listed 2 || fail "the new output got no surface: $(as_user "$nimbo" query)"
    wait_for 10 drawn WL-2 3 || fail "WL-2 draws nothing"
    shows WL-2 alive || fail "WL-2 shows no wallpaper"

    as_user env SWAYSOCK="$outer_sock" swaymsg '[title="wlroots - WL-2"] kill' >/dev/null || fail "closing WL-2"
    wait_for 10 listed 1 || fail "the removed output is still there: $(as_user "$nimbo" query)"
    kill -0 "$wallpaper_pid" 2>/dev/null || fail "the wallpaper died with the output"
    local before
    before="$(frames WL-1)"
    wait_for 5 drawn WL-1 $((before + 3)) || fail "WL-1 stopped with WL-2"
    as_user "$nimbo" set Clouds_2D || fail "set after the removal"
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

    start_wallpaper
    expect 2 "nimbo-wallpaper: no wallpaper named 'Sunset' (see 'nimbo-wallpaper list')" "$nimbo" set Sunset
    expect 2 "nimbo-wallpaper: no wallpaper named '9' (see 'nimbo-wallpaper list')" "$nimbo" set 9
    expect 2 "nimbo-wallpaper: unknown command 'frobnicate' (set, list, query or quit)" "$nimbo" frobnicate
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
    local sock="$runtime/nimbo-wallpaper/$display.sock"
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
    ended() { ! kill -0 "$wallpaper_pid" 2>/dev/null; }
    wait_for 5 ended || fail "quit did not end the wallpaper"
    wait "$wallpaper_pid"
    [ $? -eq 0 ] || fail "the wallpaper ended with a failure after quit: $(cat "$work/wallpaper.log")"
    [ ! -e "$runtime/nimbo-wallpaper/$display.sock" ] || fail "the socket outlived the wallpaper"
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
    wait_for 10 as_user busctl --user status org.kde.StatusNotifierWatcher || fail "no watcher"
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

"case_$case_name"
echo "PASS: $case_name"
