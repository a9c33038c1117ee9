# Sourced by the Wine benchmarks: a private Wine prefix of the benchmarks' own, made on first
# use as the project's design notes describe, so that a benchmark never shares the prefix that
# the Windows tests may be running in.
#   BENCH_WINEPREFIX  where the prefix lives (default /tmp/bench-wineprefix)

export WINEPREFIX="${BENCH_WINEPREFIX:-/tmp/bench-wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

bench_wine_prefix() {
    if [ -f "$WINEPREFIX/.bench-ready" ]; then
        return 0
    fi
    mkdir -p "$WINEPREFIX"
    # wineboot may want a display for its dialogs: give it a throwaway X server.
    xvfb-run -a sh -c '
        wine wineboot -i >/dev/null 2>&1
        wineserver -w
        # Without a window manager every hide or destroy otherwise waits 2 s.
        wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
        wineserver -w
    '
    touch "$WINEPREFIX/.bench-ready"
}
