#!/bin/bash
# The program at rest, in one run: offscreen, then as itself on an X desktop (a virtual X server,
# the Openbox window manager and the tint2 panel showing its taskbar entry). Each is measured by
# bench_idle (wake-ups of every thread and CPU, after the start-up) and printed with its targets,
# and beside it the peer measured the same way just after: a one-label Qt window that writes the
# time in its title every second (bare_window clock), what one wake-up a second costs any Qt
# program here.
#   bench/bench_idle.sh BUILD_DIR [SECONDS]   (60 s each unless told)
set -euo pipefail
build=${1:?build folder}
seconds=${2:-60}
bin="$build/bench/bench_idle"
program="$build/app/kvarlet"
peer="$build/bench/bare_window"
[ -x "$bin" ] && [ -x "$program" ] && [ -x "$peer" ] || { echo "build bench_idle, bare_window and kvarlet first" >&2; exit 1; }
for tool in Xvfb openbox tint2 xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is needed for the desktop run" >&2; exit 1; }
done

work=$(mktemp -d)
pids=()
finish() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

run() { # label, then the environment's changes: prints bench_idle's lines and keeps its verdict
    local label=$1
    shift
    echo "== $label"
    env "$@" "$bin" "$seconds" "$program" 2>&1 | grep -v '^QStandardPaths' | tee "$work/$label.out" | sed 's/^/   /'
    env "$@" "$bin" "$seconds" "$peer" clock 2>&1 | grep -v '^QStandardPaths' >"$work/$label.peer"
    local ours theirs
    ours=$(sed -n 's/^CPU: \([0-9.]*\) %.*/\1/p' "$work/$label.out")
    theirs=$(sed -n 's/^CPU: \([0-9.]*\) %.*/\1/p' "$work/$label.peer")
    awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "   peer (one-label window, the time in its title): CPU %.4f %%; the program %.2fx of it\n", b, a / b }'
}

run offscreen QT_QPA_PLATFORM=offscreen

# A display number no other server holds, told by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(tr -d '\n' <"$work/display")"
DISPLAY=$display openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
DISPLAY=$display tint2 >/dev/null 2>&1 &
pids+=($!)
sleep 2 # the panel up and drawn before the program starts
run desktop -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$display"

echo "== targets: <= 1.10 wake-ups a second, <= 0.03 % CPU"
verdict=0
for label in offscreen desktop; do
    if grep -q '^all targets met' "$work/$label.out"; then
        echo "   $label: met"
    else
        echo "   $label: MISSED"
        verdict=1
    fi
done
exit $verdict
