#!/usr/bin/env bash
# Installs what is missing, builds and starts the program. With no display it starts it on a
# virtual display, saves a screenshot to build/screenshot.png and ends it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${KV_BUILD_DIR:-$root/build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/app/kvarlet"
fi
display=":${KV_DISPLAY_NUMBER:-97}"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
# A real window manager, as on a desktop: frames, captions and the taskbar entry's window.
wm=""
if command -v openbox >/dev/null 2>&1; then
  DISPLAY="$display" openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  trap 'kill "$wm" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
  sleep 1
fi
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/app/kvarlet" &
app=$!
sleep "${KV_SCREENSHOT_DELAY:-4}"
DISPLAY="$display" import -window root "$build/screenshot.png"
echo "Screenshot saved to $build/screenshot.png"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
