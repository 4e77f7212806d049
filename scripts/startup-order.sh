#!/usr/bin/env bash
# Rewrites app/startup.order: the program's own functions that run from its start to the first
# few ticks of its clock, and when it ends right after showing itself (as the start-up benchmark
# has it do), which the link lays side by side so that starting maps the pages of these few
# instead of nearly all of the program's code. Run after a change that moves much of what
# start-up runs; a stale list costs memory, never correctness (a name that no longer exists is
# skipped by the link). Needs valgrind; uses a virtual display too where Xvfb is installed.
#   scripts/startup-order.sh [build-dir]       (KV_KEEP=1 keeps the profiles and says where)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
program="$build/app/kvarlet"
bench="$build/bench/bench_startup" # the same program, ending once painted; absent without tests
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work="$(mktemp -d)"
trap 'kill $(jobs -p) 2>/dev/null || true; [ -n "${KV_KEEP:-}" ] || rm -rf "$work"' EXIT

# One profile: the program for a few seconds, dumped while it still runs; then, where the
# benchmark is built, a whole run from start to end.
profile() {
  local out="$1"; shift
  if [ -x "$bench" ]; then
    env "$@" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$out.whole" "$bench" --program \
      >/dev/null 2>&1 || true
  fi
  env "$@" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$out" "$program" \
    >/dev/null 2>&1 &
  local pid=$!
  sleep 25 # the start, under valgrind, then three ticks or so
  callgrind_control -d "$pid" >/dev/null 2>&1 || true
  sleep 1
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
profile "$work/offscreen.out" QT_QPA_PLATFORM=offscreen
if command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  sleep 1
  profile "$work/desktop.out" DISPLAY=:97 QT_QPA_PLATFORM=xcb
fi

# Every function of the program's own file with a cost, by its linked name (valgrind names no
# file for code it finds outside .text, such as the code an earlier order laid out). A
# constructor or destructor runs under its complete-object name (C1, D1) but lives in the section
# of the base-object one (C2, D2): both are listed.
for f in "$work"/*.out*; do
  awk '
    function named(kind, v,   id, rest) {
      if (match(v, /^\([0-9]+\)/)) {
        id = substr(v, 2, RLENGTH - 2); rest = substr(v, RLENGTH + 2)
        if (rest != "") names[kind, id] = rest
        return names[kind, id]
      }
      return v
    }
    /^ob=/  { ob = named("ob", substr($0, 4)); next }
    /^fn=/  { fn = named("fn", substr($0, 4)); next }
    /^cob=/ { named("ob", substr($0, 5)); next }
    /^cfn=/ { named("fn", substr($0, 5)); next }
    /^calls=/ { getline; next }
    /^[0-9+*-]/ { if ((ob ~ /\/(kvarlet|bench_startup)$/ || ob == "???") && fn != "") print fn }
  ' "$f"
done | sed -e "s/'[0-9]*\$//" | grep -E '^_Z|^[A-Za-z_][A-Za-z0-9_.]*$' \
  | grep -vE '^(main|_GLOBAL__sub_I_.*|_start|_init|_fini)$' \
  | sed -E 'p; s/([CD])1([EI])/\12\2/' | LC_ALL=C sort -u >"$work/names"

{
  echo "# The program's functions that run at start, laid side by side by the link (see"
  echo "# app/CMakeLists.txt). Written by scripts/startup-order.sh; one linked name a line."
  cat "$work/names"
} >"$root/app/startup.order"
echo "app/startup.order: $(wc -l <"$work/names") names"; [ -z "${KV_KEEP:-}" ] || echo "kept $work"
