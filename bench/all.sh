#!/bin/bash
# Every benchmark in one run, each printing its figures and its ratios with their targets; a
# summary of the target lines at the end.
#   bench/all.sh BUILD_DIR [ROUNDS]
# ROUNDS (default 1) repeats the whole set, for "holds in three runs".
set -uo pipefail
build=${1:?build folder}
rounds=${2:-1}
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
for round in $(seq "$rounds"); do
    {
        echo "=== round $round of $rounds, $(date -u +%H:%M:%S), load $(cut -d' ' -f1-3 /proc/loadavg)"
        echo "--- start-up";            "$build/bench/bench_startup" 9
        echo "--- fill 100 000";        "$build/bench/bench_shell_fill" 100000 3
        echo "--- fill 1 000 000";      "$build/bench/bench_shell_fill" 1000000 1
        echo "--- watch";               "$build/bench/bench_shell_watch" 100000 10000 3
        echo "--- search";              bash "$here/bench_search.sh" "$build"
        if [ -f "$here/bench_idle.sh" ]; then
            echo "--- idle";            bash "$here/bench_idle.sh" "$build" 60
        else
            echo "--- idle (offscreen)"; "$build/bench/bench_idle" 60
        fi
    } 2>&1 | grep -v -e '^QStandardPaths' -e 'does not support raise' | tee -a "$log"
done
echo
echo "=== every line with a target, all rounds"
grep -E -i 'target|round ' "$log"
