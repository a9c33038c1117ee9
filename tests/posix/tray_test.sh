#!/usr/bin/env bash
# The tray on a private session bus with Debian's status-notifier-watcher, one case per run:
#   tray_test.sh CASE TRAY-PROBE
# Cases:
#   layout   the watcher lists the item; GetLayout gives the whole menu, in Chinese for zh_*
#            locales and in English with the names of `list` elsewhere, in DBusMenu's notation;
#            the icon's pixmaps are ARGB32 with the alpha byte first
#   events   a click on a wallpaper shows it (by its index, not its place in the menu); other
#            events, unknown ids and the submenus do nothing; a click on exit ends with 0
#   own      the user's own wallpapers: a submenu after the groups while the folder has any, in
#            the order of `list`, read again when the menu is about to show (with LayoutUpdated
#            when it changed); a click shows one, a refused one is disabled until its file changes
#   watcher  a watcher that starts after the tray, or takes the place of one that left, lists
#            it again; without a session bus the tray stays silent and the probe runs on
set -uo pipefail

case_name="$1"
probe="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for tool in dbus-run-session status-notifier-watcher busctl; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)"; exit 1; }
done

# Everything below runs inside a bus of its own, which ends with the case.
if [ -z "${TRAY_TEST_BUS:-}" ]; then
    TRAY_TEST_BUS=1 exec dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi

work="$(mktemp -d /tmp/nimbo-tray.XXXXXX)"
pids=()
end_case() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap end_case EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "-- $log" >&2; tail -n 20 "$log" >&2; }
    done
    exit 1
}

wait_for() {
    local limit=$(($1 * 20)) i
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Whether the watcher serves its object. Not `busctl status`: it reads the owner's credentials
# from /proc, which a chroot may not give it.
watcher_serves() {
    busctl --user get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher ProtocolVersion
}
watcher_gone() {
    [ "$(busctl --user call org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus NameHasOwner \
        s org.kde.StatusNotifierWatcher)" = "b false" ]
}

watcher_pid=""
start_watcher() {
    status-notifier-watcher >>"$work/watcher.log" 2>&1 &
    watcher_pid=$!
    pids+=("$watcher_pid")
    wait_for 10 watcher_serves || fail "the watcher did not take its name"
}

# start_probe [VAR=VALUE...]: the tray probe in the background, in a clean locale, with a user
# folder of the case's own ($mine).
mine="$work/data/nimbo-wallpaper/shaders"
start_probe() {
    env -u LC_ALL -u LC_MESSAGES -u LANG XDG_DATA_HOME="$work/data" "$@" "$probe" >"$work/probe.log" 2>&1 &
    probe_pid=$!
    pids+=("$probe_pid")
}

# The bus name of the first item the watcher lists ("NAME" or "NAME/PATH" both give NAME).
listed_item() {
    busctl --user --json=short get-property org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems |
        python3 -c 'import json, sys; items = json.load(sys.stdin)["data"]; print(items[0].split("/")[0]) if items else sys.exit(1)'
}
wait_listed() {
    wait_for 10 listed_item || fail "the watcher lists no item"
    item="$(listed_item)"
}

# The menu's layout as lines: two spaces per level, the label, or "----" for a separator; a
# disabled item ends with " (disabled)".
layout_lines() {
    busctl --user --json=short call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu GetLayout iias -- 0 -1 0 |
        python3 -c '
import json, sys
def walk(node, depth):
    ident, props, children = node
    if depth >= 0:
        if props.get("type", {}).get("data") == "separator":
            print("  " * depth + "----")
        else:
            disabled = props.get("enabled", {}).get("data", True) is False
            print("  " * depth + props["label"]["data"] + (" (disabled)" if disabled else ""))
    for child in children:
        walk(child["data"], depth + 1)
revision, root = json.load(sys.stdin)["data"]
walk(root, -1)'
}

click() {  # click ID: a "clicked" event on the menu item
    busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu Event isvu "$1" clicked s "" 0
}

case_layout() {
    start_watcher
    start_probe LANG=zh_CN.UTF-8
    wait_listed
    [ "$(busctl --user get-property "$item" /StatusNotifierItem org.kde.StatusNotifierItem Title)" = 's "Nimbo\345\243\201\347\272\270"' ] ||
        fail "the title is not Nimbo壁纸"
    # A pixel of the bezel at (4, 20) of the 64-pixel icon: opaque, red 24, green 62, blue 122.
    busctl --user --json=short get-property "$item" /StatusNotifierItem org.kde.StatusNotifierItem IconPixmap |
        python3 -c '
import json, sys
pixmaps = json.load(sys.stdin)["data"]
sizes = [w for w, h, data in pixmaps]
assert sizes == [16, 22, 24, 32, 48, 64], sizes
assert all(w == h and len(data) == w * h * 4 for w, h, data in pixmaps), "a pixmap of the wrong length"
w, h, data = pixmaps[-1]
at = (20 * w + 4) * 4
assert data[at:at + 4] == [255, 24, 62, 122], data[at:at + 4]
' || fail "the icon pixmaps are not ARGB32 in network byte order"
    diff <(layout_lines) - <<'MENU' || fail "the Chinese menu differs"
_云朵
  _青铜云
  _白银云
  _钻石云
  _王者云
_气泡
  _单色气泡
  _绚彩气泡
_集合
  _曼德勃罗
  _朱利亚1
  _朱利亚2
----
_退出
MENU
    kill "$probe_pid"
    wait "$probe_pid" 2>/dev/null
    # LC_ALL outranks LANG, so this one is English.
    local chinese="$item"
    start_probe LC_ALL=C.UTF-8 LANG=zh_TW.UTF-8
    another_item() { [ "$(listed_item)" != "$chinese" ]; }
    wait_for 10 another_item || fail "the watcher does not list the second probe"
    wait_listed
    diff <(layout_lines) <(printf '%s\n----\n_Exit\n' "$the_english_menu") || fail "the English menu differs"
}

case_events() {
    start_watcher
    start_probe
    wait_listed
    # Ids in menu order: 0 the root, 1 Clouds, 2-5 its rows, 6 Bubbles, 7-8, 9 Sets, 10-12, 13 the
    # separator, 14 exit.
    local id expected
    for id_expected in 2:0 5:3 8:5 10:8 11:6 12:7; do
        id="${id_expected%%:*}" expected="show ${id_expected#*:}"
        click "$id" >/dev/null || fail "Event on $id failed"
        wait_for 5 grep -qx "$expected" "$work/probe.log" || fail "a click on item $id did not give '$expected'"
    done
    local shown
    shown="$(grep -c '^show' "$work/probe.log")"
    # Neither a submenu, the separator nor another kind of event chooses anything; an unknown id
    # is refused.
    click 1 >/dev/null || fail "Event on a submenu failed"
    click 13 >/dev/null || fail "Event on the separator failed"
    busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu Event isvu 7 hovered s "" 0 >/dev/null ||
        fail "a hovered event failed"
    if click 99 >/dev/null 2>&1; then fail "an event on no item was taken"; fi
    # EventGroup: one click carried out, the unknown id reported back.
    [ "$(busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu EventGroup 'a(isvu)' \
        2 7 clicked s "" 0 42 clicked s "" 0)" = "ai 1 42" ] || fail "EventGroup did not report id 42"
    wait_for 5 grep -qx "show 4" "$work/probe.log" || fail "EventGroup's click did not show 4"
    [ "$(grep -c '^show' "$work/probe.log")" -eq $((shown + 1)) ] || fail "something else than a click chose: $(cat "$work/probe.log")"

    click 14 >/dev/null || fail "Event on exit failed"
    local rc=0
    wait_for 5 bash -c "! kill -0 $probe_pid" || fail "exit did not end the probe"
    wait "$probe_pid" || rc=$?
    [ "$rc" -eq 0 ] || fail "exit ended with $rc"
}

the_english_menu='_Clouds
  Clouds__2D
  Clouds__3D
  Clouds__Max
  Clouds__Prtean
_Bubbles
  Solid__Bubbles
  Colourful__Bubbles
_Sets
  Mandelbrot
  Julia__Traps
  Julia__Distance'

about_to_show() {  # about_to_show ID: what AboutToShow answers
    busctl --user call "$item" /StatusNotifierItem/Menu com.canonical.dbusmenu AboutToShow i "$1"
}

# The menu's layout after a bar was told the menu is about to show: "b true" and a new
# LayoutUpdated when it changed, "b false" when it did not.
expect_menu() {  # expect_menu CHANGED MY-WALLPAPERS-LINES
    local signals answer
    signals="$(grep -c LayoutUpdated "$work/signals.log")"
    answer="$(about_to_show 0)"
    if [ "$1" = true ]; then
        [ "$answer" = "b true" ] || fail "AboutToShow said '$answer' for a changed menu"
        wait_for 5 bash -c "[ \$(grep -c LayoutUpdated '$work/signals.log') -gt $signals ]" ||
            fail "no LayoutUpdated for a changed menu"
    else
        [ "$answer" = "b false" ] || fail "AboutToShow said '$answer' for an unchanged menu"
    fi
    diff <(layout_lines) <(printf '%s\n' "$the_english_menu" ${2:+"$2"} ---- _Exit) ||
        fail "the menu differs (above: as it is; below: as it should be)"
}

case_own() {
    start_watcher
    start_probe
    wait_listed
    busctl --user monitor "$item" >"$work/signals.log" 2>&1 &
    pids+=($!)
    sleep 0.3
    # No folder, then an empty one: no submenu.
    expect_menu false ""
    mkdir -p "$mine"
    expect_menu false ""

    # Sorted as `list` sorts them, letters before case; ids after the fixed items'.
    printf 'void main() { gl_FragColor = vec4(1.0); }\n' >"$mine/b_sky.frag"
    printf 'void main() { gl_FragColor = vec4(0.5); }\n' >"$mine/Aurora.glsl"
    printf '#error not yet\n' >"$mine/broken.frag"
    local mywallpapers=$'_My wallpapers\n  Aurora\n  b__sky\n  broken'
    expect_menu true "$mywallpapers"
    expect_menu false "$mywallpapers"

    # Ids: 15 the submenu, 16-18 its rows. A refused one is disabled at once, for bars that keep
    # the layout they read, and stays so until its file changes.
    local id_said
    for id_said in "16:show Aurora" "18:refused broken" "17:show b_sky"; do
        click "${id_said%%:*}" >/dev/null || fail "Event on ${id_said%%:*} failed"
        wait_for 5 grep -qx "${id_said#*:}" "$work/probe.log" || fail "a click on ${id_said%%:*} did not give '${id_said#*:}'"
    done
    expect_menu false "${mywallpapers/broken/broken (disabled)}"
    printf 'void main() { gl_FragColor = vec4(0.2); }\n' >"$mine/broken.frag"
    expect_menu true "$mywallpapers"

    # The Chinese menu's label for them is the Windows menu's.
    kill "$probe_pid"
    wait "$probe_pid" 2>/dev/null
    local english="$item"
    start_probe LANG=zh_CN.UTF-8
    another_item() { [ "$(listed_item)" != "$english" ]; }
    wait_for 10 another_item || fail "the watcher does not list the Chinese probe"
    wait_listed
    # Read whole before it is searched: with pipefail, a grep -q that stops at its match makes the
    # writer's broken pipe the pipeline's failure.
    local chinese
    chinese="$(layout_lines)"
    grep -qx '我的壁纸' <<<"$chinese" || fail "no 我的壁纸 in the Chinese menu: $chinese"

    # Gone from the folder, gone from the menu; their ids name nothing any more.
    rm -f "$mine"/*
    [ "$(about_to_show 0)" = "b true" ] || fail "AboutToShow missed the emptied folder"
    chinese="$(layout_lines)"
    grep -q '我的壁纸' <<<"$chinese" && fail "the submenu stayed with an empty folder: $chinese"
    if click 16 >/dev/null 2>&1; then fail "a click on a row that went was taken"; fi
    return 0
}

case_watcher() {
    start_probe
    sleep 0.3
    kill -0 "$probe_pid" 2>/dev/null || fail "the tray ended without a watcher"
    [ ! -s "$work/probe.log" ] || fail "the tray said something without a watcher: $(cat "$work/probe.log")"
    start_watcher
    wait_listed
    # The watcher leaves and another comes: it lists the item afresh.
    kill "$watcher_pid"
    wait "$watcher_pid" 2>/dev/null
    wait_for 10 watcher_gone || fail "the watcher did not leave"
    start_watcher
    wait_listed
    click 10 >/dev/null || fail "the item does not answer after the watcher came back"
    wait_for 5 grep -qx "show 8" "$work/probe.log" || fail "no show 8 after the watcher came back"

    # No session bus at all: no tray, no complaint beyond the probe's own line, and it runs on.
    env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work/nobus" "$probe" >"$work/nobus.log" 2>&1 &
    local nobus=$!
    pids+=("$nobus")
    wait_for 5 grep -qx "no tray" "$work/nobus.log" || fail "without a bus: $(cat "$work/nobus.log")"
    kill -0 "$nobus" 2>/dev/null || fail "the probe ended without a session bus"
}

"case_$case_name"
echo "PASS: $case_name"
