#!/usr/bin/env bash
# Configures and builds into $KV_BUILD_DIR (default: build). KV_SANITIZE=ON adds ASan and UBSan;
# KV_WERROR=ON makes every warning an error (CI).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KV_BUILD_DIR:-$root/build}"
launcher=()
# A compiler cache, where the machine has one, makes rebuilds in several work trees cheap.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DKV_SANITIZE="${KV_SANITIZE:-OFF}" -DKV_WERROR="${KV_WERROR:-OFF}" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
