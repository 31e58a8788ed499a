#!/usr/bin/env bash
# Runs a Windows program under Wine, through cmd so that the environment reaches it: Wine does
# not pass QT_* or HOME on, and sets APPDATA itself.
# Usage: scripts/wine-run.sh [--qtest] PROGRAM [ARG...]
#   --qtest          the program is a QtTest: its results go to a file (without a console they
#                    would go to OutputDebugString) that is printed once it ends
#   WINEPREFIX       the Wine prefix; required, so that the user's ~/.wine is never touched
#   VTQ_WINE_PATH    :-separated Unix folders put first on the program's PATH (its DLLs)
# Passed on: QT_*, VTQ_*, HOME, APPDATA, LOCALAPPDATA; values that are absolute
# Unix paths become Z: paths.
set -euo pipefail

[[ -n "${WINEPREFIX:-}" ]] || {
    echo "wine-run.sh: set WINEPREFIX" >&2
    exit 2
}
export WINEDEBUG=${WINEDEBUG:--all}

qtest=0
if [[ "${1:-}" == --qtest ]]; then
    qtest=1
    shift
fi
program=$1
shift

windows_path() {
    local path
    path=$(realpath -m "$1")
    echo "Z:${path//\//\\}"
}

# The program runs from a batch file: cmd takes `set "NAME=value"` and quoted arguments as
# they stand, where a one-line `cmd /c` would see the quotes Wine escapes.
batch=$(mktemp --tmpdir="$(dirname "$(realpath "$program")")" wine-run-XXXXXX.bat)
results=""
trap 'rm -f "$batch" ${results:+"$results"}' EXIT
lines=("@echo off")
for name in $(compgen -e); do
    case "$name" in
    QT_* | VTQ_* | HOME | APPDATA | LOCALAPPDATA) ;;
    *) continue ;;
    esac
    value=${!name}
    [[ "$value" == /* ]] && value=$(windows_path "$value")
    lines+=("set \"$name=${value//%/%%}\"")
done
if [[ -n "${VTQ_WINE_PATH:-}" ]]; then
    dirs=""
    IFS=':' read -r -a folders <<<"$VTQ_WINE_PATH"
    for folder in "${folders[@]}"; do
        dirs+="$(windows_path "$folder");"
    done
    lines+=("set \"PATH=$dirs%PATH%\"")
fi

arguments=()
if [[ $qtest -eq 1 ]]; then
    results=$(mktemp --tmpdir="$(dirname "$(realpath "$program")")" qtest-XXXXXX.txt)
    lines+=("set QT_FORCE_STDERR_LOGGING=1")
    arguments=(-o "$(windows_path "$results"),txt")
fi
command="\"$(windows_path "$program")\""
for argument in "${arguments[@]}" "$@"; do
    command+=" \"${argument//%/%%}\""
done
lines+=("$command" "exit /b %ERRORLEVEL%")
printf '%s\r\n' "${lines[@]}" >"$batch"

status=0
if [[ -z "$results" ]]; then
    wine cmd /c "$(windows_path "$batch")" || status=$?
    exit $status
fi

# Under Wine 8.0 a test program now and then never returns from ExitProcess after its last case
# (its main thread stays in libstdc++'s DLL detach). Its results are whole by then: once they
# end, the program gets a few seconds to exit, and is then ended and judged by its totals.
run_test() {
    local runner finished_at=""
    ended=0
    status=0
    wine cmd /c "$(windows_path "$batch")" &
    runner=$!
    while kill -0 "$runner" 2>/dev/null; do
        if [[ -z "$finished_at" ]] && grep -aqs '^\*\{9\} Finished testing of ' "$results"; then
            finished_at=$SECONDS
        fi
        if [[ -n "$finished_at" ]] && ((SECONDS - finished_at >= 5)); then
            pkill -KILL -f -- "$(basename "$results")" || true
            ended=1
            break
        fi
        sleep 0.2
    done
    wait "$runner" || status=$?
}

# With many programs starting at once, Wine's cmd now and then answers that it cannot recognize
# a program that is there; one that failed without writing a result is started again.
for attempt in 1 2 3; do
    run_test
    [[ $status -ne 0 && ! -s "$results" && $attempt -lt 3 ]] || break
    echo "wine-run.sh: $(basename "$program") did not start (attempt $attempt); again"
    sleep 1
done
cat "$results"
if [[ $ended -eq 1 ]]; then
    echo "wine-run.sh: $(basename "$program") did not exit after its last case; ended it"
    failed=$(sed -n 's/^Totals: [0-9]* passed, \([0-9]*\) failed.*/\1/p' "$results")
    [[ "$failed" == 0 ]] && status=0 || status=1
fi
exit $status
