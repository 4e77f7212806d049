#!/usr/bin/env bash
# Configures and builds into $KV_BUILD_DIR (default: build). KV_SANITIZE=ON adds ASan and UBSan.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DKV_SANITIZE="${KV_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j"$(nproc)"
