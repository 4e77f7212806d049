#!/bin/bash
# The search command against find and fd on the same generated trees, warm, in one run.
#   bench/bench_search.sh BUILD_DIR [TREE_DIR]
# Tree: 20 000 folders (200 x 100), 200 000 files, every second folder holds one "*.log" file.
# Run 1: mask *.log (10 000 matches). Run 2: mask *.* (200 000 matches).
# Then one folder of 1 000 000 files, mask * (MILLION=0 leaves it out); made in /tmp and removed.
# Every ratio is printed with its target.
set -euo pipefail
build=${1:?build folder}
tree=${2:-/tmp/kv-bench-tree}
runs=${RUNS:-5}
million=${MILLION:-1}
bin="$build/bench/bench_search"
[ -x "$bin" ] || { echo "build bench_search first" >&2; exit 1; }
command -v fdfind >/dev/null || { echo "fd (fdfind) is needed as a peer: apt-get install fd-find" >&2; exit 1; }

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

field() { sed -E "s/.*$1=([0-9.]+).*/\\1/" <<<"$2"; }

# One case: tree, mask, then "name:target" pairs of the ratios it is judged by.
bench() {
    local dir=$1 mask=$2
    find "$dir" -name "$mask" >/dev/null # warm the caches
    local count tf tfd out tk ts
    count=$(find "$dir" -name "$mask" -type f | wc -l)
    tf=$(ms find "$dir" -name "$mask")
    tfd=$(ms fdfind --no-ignore --hidden --glob "$mask" "$dir")
    out=$("$bin" "$dir" "$mask" "$runs")
    tk=$(field click_ms "$out")
    ts=$(field shown_ms "$out")
    echo "mask $mask in $dir: $count files; find ${tf} ms, fd ${tfd} ms, search ${tk} ms, click to lines shown ${ts} ms"
    echo "  $out"
    awk -v k="$tk" -v s="$ts" -v f="$tf" -v d="$tfd" -v text="$(field text_mb "$out")" \
        -v peak="$(field peak_over_idle_mb "$out")" -v judged="$3" 'BEGIN {
        r["search/find"] = k / f; r["shown/find"] = s / f; r["search/fd"] = k / d; r["shown/fd"] = s / d
        r["fd/find"] = d / f; if (text > 0) r["peak memory/text"] = peak / text
        n = split(judged, items, ",")
        for (i = 1; i <= n; ++i) { split(items[i], p, ":"); target[p[1]] = p[2] }
        for (name in r) {
            line = sprintf("  ratio %-17s %6.2f", name, r[name])
            if (name in target)
                line = line sprintf("   target <= %.2f  %s", target[name], r[name] <= target[name] ? "met" : "MISSED")
            print line
        } }' | sort
}

bench "$tree" '*.log' "search/fd:1.0"
bench "$tree" '*.*' "shown/find:1.0"

if [ "$million" = 1 ]; then
    big=$(mktemp -d /tmp/kv-bench-million.XXXXXX)
    trap 'rm -rf "$big"' EXIT
    python3 - "$big" <<'PY'
import os, sys
root = sys.argv[1]
for i in range(1000000):
    os.close(os.open(os.path.join(root, "file %07d of a big folder.dat" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
    bench "$big" '*' "shown/find:1.2,peak memory/text:2.5"
    rm -rf "$big"
    trap - EXIT
fi
