#!/bin/bash
# The search command against the floor of a walk, find and fd on the same generated trees, warm,
# in one run.
#   bench/bench_search.sh BUILD_DIR [TREE_DIR]
# The floor (floor_walk, in C): openat + getdents64, the type from d_type only, fnmatch per name,
# every match's path appended to one buffer, no sort: what the kernel makes a walk cost.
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
floor="$build/bench/floor_walk"
[ -x "$bin" ] && [ -x "$floor" ] || { echo "build bench_search and floor_walk first" >&2; exit 1; }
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

ms() { # best wall time of a command over $runs runs, output discarded, then its best CPU time
    local best=999999999 bestCpu=999999999 t c times
    local TIMEFORMAT='%3R %3U %3S'
    for _ in $(seq "$runs"); do
        times=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
        read -r t c <<<"$(awk '{ printf "%d %d", $1 * 1000000, ($2 + $3) * 1000000 }' <<<"$times")"
        (( t < best )) && best=$t
        (( c < bestCpu )) && bestCpu=$c
    done
    awk -v us="$best" -v cpu="$bestCpu" 'BEGIN { printf "%.1f %.1f", us / 1000, cpu / 1000 }'
}

field() { sed -E "s/.*$1=([0-9.]+).*/\\1/" <<<"$2"; }

# One case: tree, mask, then "name:target" pairs of the ratios it is judged by.
bench() {
    local dir=$1 mask=$2
    find "$dir" -name "$mask" >/dev/null # warm the caches
    local count tf tfd tfl cfl out tk ts
    count=$(find "$dir" -name "$mask" -type f | wc -l)
    read -r tfl cfl <<<"$(ms "$floor" "$dir" "$mask")"
    tf=$(ms find "$dir" -name "$mask" | cut -d' ' -f1)
    tfd=$(ms fdfind --no-ignore --hidden --glob "$mask" "$dir" | cut -d' ' -f1)
    out=$("$bin" "$dir" "$mask" "$runs")
    tk=$(field click_ms "$out")
    ts=$(field shown_ms "$out")
    echo "mask $mask in $dir: $count files; floor ${tfl} ms (CPU ${cfl}), find ${tf} ms, fd ${tfd} ms, search ${tk} ms, click to lines shown ${ts} ms (CPU $(field shown_cpu_ms "$out"))"
    echo "  $out"
    awk -v k="$tk" -v s="$ts" -v f="$tf" -v d="$tfd" -v fl="$tfl" -v cfl="$cfl" -v cs="$(field shown_cpu_ms "$out")" \
        -v text="$(field text_mb "$out")" -v peak="$(field peak_over_idle_mb "$out")" -v judged="$3" 'BEGIN {
        r["search/find"] = k / f; r["shown/find"] = s / f; r["search/fd"] = k / d; r["shown/fd"] = s / d
        r["fd/find"] = d / f; r["shown/floor"] = s / fl; r["shown CPU/floor CPU"] = cs / cfl
        if (text > 0) r["peak memory/text"] = peak / text
        n = split(judged, items, ",")
        for (i = 1; i <= n; ++i) { split(items[i], p, ":"); target[p[1]] = p[2] }
        for (name in r) {
            line = sprintf("  ratio %-20s %6.2f", name, r[name])
            if (name in target)
                line = line sprintf("   target <= %.2f  %s", target[name], r[name] <= target[name] ? "met" : "MISSED")
            print line
        } }' | sort
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
bench "$tree" '*.log' "search/fd:1.0,shown/floor:1.3"
bench "$tree" '*.*' "shown/find:1.0,shown/floor:1.4"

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
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
