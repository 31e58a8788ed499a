#!/usr/bin/env bash
# Runs every built benchmark executable of a build tree, one after another.
# Usage: bench/run-all.sh [build-dir]
set -euo pipefail
build=${1:-build}
status=0
for bench in "$build"/bench/bench_*; do
    [[ -x "$bench" && -f "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench" || status=1
done
exit $status
