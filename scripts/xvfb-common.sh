# Sourced by the screenshot scripts (bash): runs the program on a virtual X screen (Xvfb) of
# its own, without a window manager, so the window opens at the screen's corner, undecorated.
# Needs xvfb, xwininfo and ImageMagick; the caller sets `build` (the build folder) and may set
# `display` (the first screen number less one).

display=${display:-90}
xvfb_common=$(realpath "${BASH_SOURCE[0]}") # sourced again on the program's screen
# Larger than any first window, so that nothing is cut; the shot is the window's own rectangle.
screen_size=1600x1200

# capture_window SHOT: writes the main window's rectangle of the screen to SHOT, with the boxes
# that stand over it. The main window is the largest one with the program's title (a box may
# carry the same title). Runs on the program's screen.
capture_window() {
    local geometry
    geometry=$(xwininfo -root -tree | awk '/"Vantorq Video Converter"/ {
        split($NF, at, "+"); split($(NF - 1), size, "+"); split(size[1], wh, "x")
        if (wh[1] * wh[2] > best) { best = wh[1] * wh[2]; shot = size[1] "+" at[2] "+" at[3] }
    } END { print shot }')
    [ -n "$geometry" ] || { echo "no window to capture for $1" >&2; return 1; }
    import -window root -crop "$geometry" +repage "$1"
}

# wait_for_window: waits until the program's window is on the screen and painted.
wait_for_window() {
    # Hardware detection runs before the window shows; wait for it, then for painting.
    for _ in $(seq 100); do
        xwininfo -root -tree | grep -q "Vantorq Video Converter" && break
        sleep 0.2
    done
    sleep 1.5
}

# shoot_window SETTINGS SHOT [STEPS]: starts the program with the settings file text SETTINGS
# in a fresh home folder, waits for its window, runs the shell commands STEPS (xdotool clicks
# and keys), then writes the window to SHOT and ends the program.
shoot_window() {
    local home
    home=$(mktemp -d)
    display=$((display + 1)) # a screen of its own for each shot
    mkdir -p "$home/.config/Vantorq_Converter"
    printf '%s' "$1" >"$home/.config/Vantorq_Converter/settings.json"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        xvfb-run -n "$display" -s "-screen 0 ${screen_size}x24" bash -c '
            source "$3"
            "$0" & program=$!
            wait_for_window
            eval "$2"
            capture_window "$1"
            kill "$program"; wait "$program"' "$build/vantorq-video-converter" "$2" "${3:-}" \
        "$xvfb_common"
    rm -rf "$home"
}
