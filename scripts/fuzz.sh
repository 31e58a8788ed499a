#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (60 s unless told).
# Usage: scripts/fuzz.sh [seconds] [target...]
# Findings land in build-fuzz/findings/; the corpus grows in build-fuzz/corpus/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build-fuzz

scripts/install-deps.sh --fuzz
CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVTQ_FUZZ=ON >/dev/null
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in fuzz/fuzz_*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/findings"
status=0
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    log="$build/findings/$target.log"
    echo "== $target for $seconds s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" \
        -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
        status=1
        echo "   FINDING: see $log and $build/findings/$target-*"
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -1)
    echo "   runs: ${runs:-?}, ${rate:-exec/s: ?}"
done
exit $status
