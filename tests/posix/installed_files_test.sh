#!/usr/bin/env bash
# What a Linux system installs beside the program, checked from the build, one case per run:
#   installed_files_test.sh CASE NIMBO-WALLPAPER POSIX-BUILD-DIR POSIX-SOURCE-DIR
# Cases:
#   manpage     man -l renders the page without a warning, with every section and every form
#               that --help prints, hyphens and all
#   service     systemd-analyze --user verify accepts the user service as installed (its
#               ExecStart pointed at the build's program) and rejects a broken copy
#   desktop     desktop-file-validate accepts the desktop entry
#   completion  bash completion offers the table's words: commands, start options, backends,
#               --output, and the wallpapers' names while no wallpaper runs
set -uo pipefail

case_name="$1"
program="$2"
build="$3"
source_dir="$4"
work="$(mktemp -d /tmp/nimbo-files.XXXXXX)"
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case_manpage() {
    local page="$build/man/man1/nimbo-wallpaper.1.gz"
    MANWIDTH=200 LC_ALL=C.UTF-8 man --warnings=all -E UTF-8 -l "$page" >"$work/page.txt" 2>"$work/warnings.txt" ||
        fail "man -l failed: $(cat "$work/warnings.txt")"
    [ ! -s "$work/warnings.txt" ] || fail "groff warns: $(cat "$work/warnings.txt")"
    local section
    for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" FILES ENVIRONMENT; do
        grep -qx "$section" "$work/page.txt" || fail "no section $section"
    done
    # Every usage line of --help stands in the synopsis as typed (a minus sign that groff turned
    # into a hyphen would still read the same; a dropped one would not).
    local form
    while IFS= read -r form; do
        grep -qF -- "$form" "$work/page.txt" || fail "the page lacks '$form'"
    done < <("$program" --help | sed -n 's/^\(usage:\)\{0,1\} *\(nimbo-wallpaper.*\)$/\2/p')
    # Each start option and exit code, as --help lists them, is described.
    while IFS= read -r form; do
        grep -qE -- "^ +$form( |$)" "$work/page.txt" || fail "the page does not describe '$form'"
    done < <("$program" --help | sed -n 's/^  \(--[a-z-]*\|[0-9]\) .*/\1/p')
}

case_service() {
    local unit="$work/nimbo-wallpaper.service"
    sed "s|^ExecStart=.*|ExecStart=$program|" "$build/nimbo-wallpaper.service" >"$unit"
    grep -qx 'RestartPreventExitStatus=2' "$unit" || fail "a bad command line would be restarted"
    grep -qx 'Restart=on-failure' "$unit" || fail "no restart on failure"
    mkdir -m 700 "$work/run"
    verify() {
        XDG_RUNTIME_DIR="$work/run" MANPATH="$(dirname "$build/man/man1")" \
            systemd-analyze --user verify "$1" >"$work/verify.txt" 2>&1
    }
    verify "$unit" || fail "systemd-analyze rejects the unit: $(cat "$work/verify.txt")"
    [ ! -s "$work/verify.txt" ] || fail "systemd-analyze warns: $(cat "$work/verify.txt")"
    # The check has teeth: a unit with a misspelt setting is refused or warned about.
    sed 's/^Restart=on-failure/Restart=on-failures/' "$unit" >"$work/broken.service"
    if verify "$work/broken.service" && [ ! -s "$work/verify.txt" ]; then
        fail "systemd-analyze took a broken unit"
    fi
}

case_desktop() {
    desktop-file-validate "$source_dir/data/nimbo-wallpaper.desktop" || fail "desktop-file-validate"
}

# completes WORDS...: what the completion offers for the last word, sorted, on one line.
completes() {
    bash -c '
        source "$1"
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        _nimbo_wallpaper
        [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$build/nimbo-wallpaper.bash" "$@"
}

case_completion() {
    mkdir -m 700 "$work/run"
    export XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-none
    local -a cases=(
        "|--backend --help --no-tray list query quit set "
        "--|--backend --help --no-tray "
        "--backend |wayland x11 "
        "--backend wayland q|query quit "
        "set |Clouds_2D Clouds_3D Clouds_Max Clouds_Prtean Colourful_Bubbles Julia_Distance Julia_Traps Mandelbrot Solid_Bubbles "
        "set Ju|Julia_Distance Julia_Traps "
        "set Clouds_3D --|--output "
        "set Clouds_3D |"
        "list |"
    )
    local entry line expected got
    for entry in "${cases[@]}"; do
        line="${entry%%|*}" expected="${entry#*|}"
        # The words typed so far; a line that ends in a space completes an empty word.
        read -ra words <<<"$line"
        [ -n "$line" ] && [ "${line: -1}" != " " ] || words+=("")
        got="$(completes "$program" "${words[@]}")"
        [ "$got" = "$expected" ] || fail "'nimbo-wallpaper $line': got '$got', expected '$expected'"
    done
}

"case_$case_name"
echo "PASS: $case_name"
