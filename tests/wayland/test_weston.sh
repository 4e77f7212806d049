#!/usr/bin/env bash
# The program in a Wayland session: Weston's headless backend (pixman renderer, so screenshots
# hold real pixels) and Qt's native wayland platform. The program starts, its main window is
# mapped (a screenshot differs from the bare desktop over at least the window's size), its
# entry carries the ticking title, and no window is titled with the program's file name.
#   test_weston.sh <kvarlet> <output dir>
set -euo pipefail
prog="$1" out="$2"
for tool in weston weston-screenshooter; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
run="$(mktemp -d)"
chmod 700 "$run"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$run"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  tail -n 20 "$run/weston.log" "$run/app.log" 2>/dev/null | grep -v '^\[' | tail -n 20 || true
  exit 1
}
export XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY=kv-test
unset DISPLAY

weston --backend=headless-backend.so --use-pixman --width=1024 --height=768 --socket=kv-test \
  --shell=desktop-shell.so --debug --idle-time=0 --log="$run/weston.log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S "$run/kv-test" ] && break; sleep 0.1; done
[ -S "$run/kv-test" ] || fail "weston did not start"

shot() { # the screen into $1
  rm -f "$run"/wayland-screenshot-*.png
  (cd "$run" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$run"/wayland-screenshot-*.png "$1"
}
sleep 1 # the desktop shell's panel and background
shot "$run/desktop.png" || fail "no screenshot from weston"

QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$prog" >"$run/app.log" 2>&1 &
app=$!
pids+=($app)
title=""
for _ in $(seq 60); do
  sleep 0.5
  kill -0 "$app" 2>/dev/null || fail "the program ended"
  title="$(grep -ao 'set_title("Кварлет   [0-9][^"]*")' "$run/app.log" | tail -n 1 || true)"
  [ -n "$title" ] && break
done
[ -n "$title" ] || fail "no window titled with the ticking title"
sleep 4 # the splash gives way to the main window
shot "$out/weston.png" || fail "no screenshot of the program"

# The changed area of the screen below Weston's panel (its clock ticks too) must hold at least
# the main window (658 x 444).
for f in desktop weston; do
  convert "$([ $f = desktop ] && echo "$run/desktop.png" || echo "$out/weston.png")" -crop 1024x728+0+40 +repage "$run/$f-area.png"
done
changed="$(compare -metric AE -fuzz 2% "$run/desktop-area.png" "$run/weston-area.png" -compose src "$run/diff.png" 2>&1 >/dev/null || true)"
box="$(convert "$run/diff.png" -trim -format '%w %h' info: 2>/dev/null || echo '0 0')"
read -r w h <<<"$box"
echo "changed pixels: $changed, box ${w}x${h}; entry $title"
[ "${w:-0}" -ge 658 ] && [ "${h:-0}" -ge 444 ] || fail "the main window is not on screen (${w}x${h})"
if grep -aq 'set_title("kvarlet")' "$run/app.log"; then fail "a window is titled \"kvarlet\""; fi
echo "PASS: main window mapped under Weston; screenshot in $out/weston.png"
