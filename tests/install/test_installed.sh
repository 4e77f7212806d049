#!/usr/bin/env bash
# An installed program holds no path of the build and loads code only from where it is
# installed: installs the build into a fresh prefix, looks for build paths in the stripped
# binaries, lists printers from the installed place, then removes the installed module and
# checks (with strace, where the machine has it) that nothing is looked for in the build tree.
#   test_installed.sh <build dir> <source dir> <probe> [sanitized: 1 or 0]
set -euo pipefail
build="$1" source="$2" probe="$3" sanitized="${4:-0}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" --strip >/dev/null
bin="$tmp/usr/bin/kvarlet"
[ -x "$bin" ] || fail "no installed program"
module="$(find "$tmp/usr/lib" -name libkvarlet-printers.so)"
[ -n "$module" ] || fail "no installed printers module"

# A sanitizer build names every source file it was built from, for its reports, whatever the
# compiler is told about paths; such a build is for tests and is never installed for use.
if [ "$sanitized" = 1 ]; then
  echo "SKIP: a sanitizer build holds its source paths by design"
else
  for f in "$bin" "$module"; do
    for p in "$build" "$source"; do
      if strings "$f" | grep -F -- "$p"; then fail "$f holds the path $p"; fi
    done
  done
  echo "PASS: no build or source path in the installed files"
fi

# The probe runs the same loader from the installed program's folder.
cp "$probe" "$tmp/usr/bin/kv-probe"
out="$("$tmp/usr/bin/kv-probe")" || fail "module not loaded from the installed place: $out"
echo "PASS: installed module loaded ($out)"

rm "$module"
trace=()
if command -v strace >/dev/null 2>&1; then
  trace=(strace -f -qq -e trace=%file -o "$tmp/trace")
fi
if out="$("${trace[@]}" "$tmp/usr/bin/kv-probe")"; then
  fail "a module was loaded with the installed one gone: $out"
fi
case "$out" in *"$build"*) fail "the error names the build tree: $out" ;; esac
echo "PASS: with the module gone nothing is loaded ($out)"
if [ ${#trace[@]} -gt 0 ]; then
  if grep -F -- "$build" "$tmp/trace"; then fail "the build tree was searched"; fi
  grep -q 'libkvarlet-printers' "$tmp/trace" || fail "the trace shows no look for the module"
  echo "PASS: strace shows no access to the build tree"
else
  echo "SKIP: no strace on this machine"
fi
