#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under Qt's offscreen platform.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${KV_BUILD_DIR:-$root/build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -E '^test_desktop$'
# The desktop test drives a real window manager and panel; on a loaded machine it can lose a race
# with them, so it gets a second try. A fault that shows twice still fails.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R '^test_desktop$' --repeat until-pass:2
