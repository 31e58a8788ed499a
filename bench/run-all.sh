#!/bin/sh
# Runs every benchmark built in the given build folder (default: build) and fails when one does.
set -eu
build=${1:-build}
status=0
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" || status=1
done
exit $status
