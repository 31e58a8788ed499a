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
wine cmd /c "$(windows_path "$batch")" || status=$?
if [[ -n "$results" ]]; then
    cat "$results"
fi
exit $status
