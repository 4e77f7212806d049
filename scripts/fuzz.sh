#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (into $KV_FUZZ_DIR, default
# build-fuzz/) and runs each for the given number of seconds (default 45). Fails on any finding;
# the input that caused it is left in build-fuzz/artifacts/. New inputs go to build-fuzz/corpus/,
# the small seed corpora of fuzz/corpus/ are only read.
#   bash scripts/fuzz.sh          # the short run CI makes
#   bash scripts/fuzz.sh 1800     # a longer one: half an hour per target
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-45}"
out="${KV_FUZZ_DIR:-$root/build-fuzz}"

bash "$root/scripts/install-deps.sh"
# clang and its runtime libraries (libFuzzer and the sanitizers) from Debian's packages.
need=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root/fuzz" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build "$out" -j"$(nproc)"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$out/artifacts"
failed=()
for seeds in "$root"/fuzz/corpus/*/; do
  name="$(basename "$seeds")"
  corpus="$out/corpus/$name"
  mkdir -p "$corpus"
  echo "== fuzz_$name for ${seconds}s"
  if ! "$out/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$name-" "$corpus" "$seeds" >"$out/fuzz_$name.log" 2>&1; then
    tail -n 40 "$out/fuzz_$name.log"
    failed+=("$name")
  else
    grep -E '^stat::number_of_executed_units|Done [0-9]+ runs' "$out/fuzz_$name.log" | tail -n 1 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (inputs in $out/artifacts/)"
  exit 1
fi
echo "fuzz: all targets ran clean"
