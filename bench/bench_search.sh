#!/bin/bash
# The search command against find and fd on the same generated tree, warm, in one run.
#   bench/bench_search.sh BUILD_DIR [TREE_DIR]
# Tree: 20 000 folders (200 x 100), 200 000 files, every second folder holds one "*.log" file.
# Run 1: mask *.log (10 000 matches). Run 2: mask *.* (200 000 matches), for the growth.
set -euo pipefail
build=${1:?build folder}
tree=${2:-/tmp/kv-bench-tree}
runs=${RUNS:-5}
bin="$build/bench/bench_search"
[ -x "$bin" ] || { echo "build bench_search first" >&2; exit 1; }

if [ ! -f "$tree/.complete" ]; then
    rm -rf "$tree"
    python3 - "$tree" <<'PY'
import os, sys
root = sys.argv[1]
os.makedirs(root)
n = 0
for a in range(200):
    top = os.path.join(root, "d%03d" % a)
    os.mkdir(top)
    for b in range(100):
        d = top if b == 0 else os.path.join(top, "s%02d" % b)
        if b:
            os.mkdir(d)
        for f in range(10):
            ext = "log" if (f == 0 and n % 2 == 0) else "dat"
            open(os.path.join(d, "f%d.%s" % (f, ext)), "w").close()
        n += 1
open(os.path.join(root, ".complete"), "w").close()
PY
fi

ms() { # best wall time of a command over $runs runs, output discarded
    local best=999999999 s e t
    for _ in $(seq "$runs"); do
        s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N)
        t=$(( (e - s) / 1000 )); (( t < best )) && best=$t
    done
    awk -v us="$best" 'BEGIN { printf "%.1f", us / 1000 }'
}

for mask in '*.log' '*.*'; do
    find "$tree" -name "$mask" >/dev/null # warm the caches
    count=$(find "$tree" -name "$mask" -type f | wc -l)
    tf=$(ms find "$tree" -name "$mask")
    tfd=$(ms fdfind --no-ignore --hidden --glob "$mask" "$tree")
    out=$("$bin" "$tree" "$mask" "$runs")
    tk=$(sed -E 's/.*click_ms=([0-9.]+).*/\1/' <<<"$out")
    tm=$(sed -E 's/.*memo_fill_ms=([0-9.]+).*/\1/' <<<"$out")
    echo "mask $mask: $count files; find ${tf} ms, fd ${tfd} ms, search ${tk} ms (+ memo ${tm} ms); $out"
    awk -v k="$tk" -v m="$tm" -v f="$tf" -v d="$tfd" 'BEGIN {
        printf "  ratio search/find %.2f, search+memo/find %.2f, fd/find %.2f\n", k / f, (k + m) / f, d / f }'
done
