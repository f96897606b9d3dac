#!/usr/bin/env bash
# Runs one Windows test program under wine: CTest's emulator for the MinGW build.
#
#   run-under-wine.sh STATE_DIR PROGRAM.exe [ARGUMENTS...]
#
# Every run gets a private Xvfb display (24-bit: JUCE's Windows windowing fails without a
# display, and a wineserver left over from such a run breaks the next one) and a private wine
# prefix, hard-linked from a template that the first run creates under STATE_DIR. So runs that
# CTest starts in parallel share no wineserver and no display, and each run stops its own
# wineserver and Xvfb before it returns, leaving nothing behind for the next one.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    echo "usage: $0 STATE_DIR PROGRAM.exe [ARGUMENTS...]" >&2
    exit 2
fi

state=$1
shift
mkdir -p "$state"
state=$(cd "$state" && pwd)
template=$state/template

# Quiet wine, and no prompts to install Mono or Gecko: a dialog would wait for a click
# until the test times out.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINEPREFIX DISPLAY

run=$(mktemp -d "$state/run.XXXXXX")
xvfb_pid=""

cleanup() {
    if [[ -d $run/prefix ]]; then
        WINEPREFIX=$run/prefix wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX=$run/prefix wineserver -w >/dev/null 2>&1 || true
    fi
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# Xvfb picks a free display itself and writes its number once it accepts clients: the digits
# and the newline in two writes, so the number is whole only once the newline is there.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$run/display" 2>"$run/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 600); do
    [[ $(wc -l <"$run/display") -ge 1 ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$run/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display_number=$(head -n 1 "$run/display")
[[ $(wc -l <"$run/display") -ge 1 && $display_number =~ ^[0-9]+$ ]] \
    || { echo "Xvfb gave no display number within 30 s" >&2; exit 1; }
export DISPLAY=":$display_number"

# The template prefix, made once per wine version (wineboot takes seconds; a copy of hard
# links, milliseconds). A prefix of another wine version would be upgraded in place, through
# the links, by every run.
wine_version=$(wine --version)
(
    flock 9
    if [[ ! -f $template/.kiv-ready || $(cat "$template/.kiv-ready") != "$wine_version" ]]; then
        rm -rf "$template"
        WINEPREFIX=$template wineboot --init >"$state/wineboot.log" 2>&1
        # The Windows that DAWs run on today, rather than wine's default Windows 7.
        WINEPREFIX=$template winecfg -v win10 >>"$state/wineboot.log" 2>&1
        # A crash prints its backtrace and ends the run, instead of waiting in a dialog.
        WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\WineDbg' \
            /v ShowCrashDialog /t REG_DWORD /d 0 /f >>"$state/wineboot.log" 2>&1
        WINEPREFIX=$template wineserver -w
        echo "$wine_version" >"$template/.kiv-ready"
    fi
) 9>"$state/template.lock"

# Files wine rewrites (the registry) are real copies; everything else is linked.
cp -al "$template" "$run/prefix"
rm -f "$run/prefix/wineserver"
for f in "$run/prefix"/*.reg "$run/prefix/.update-timestamp"; do
    cp --remove-destination "$template/${f##*/}" "$f"
done

# The C runtime writes CRLF line ends to pipes; CTest and GoogleTest's test discovery read
# plain lines.
status=0
WINEPREFIX=$run/prefix wine "$@" | tr -d '\r' || status=$?
exit "$status"
