# Sourced by the screenshot scripts (bash): runs the program on a virtual X screen (Xvfb) of
# its own, without a window manager, so the window opens at the screen's corner, undecorated.
# Needs xvfb, xwininfo and ImageMagick; the caller sets `build` (the build folder) and may set
# `display` (the first screen number less one).

display=${display:-90}

# shoot_window SETTINGS SHOT [STEPS]: starts the program with the settings file text SETTINGS
# in a fresh home folder, waits for its window, runs the shell commands STEPS (xdotool clicks
# and keys), then writes the window's 1000 x 700 corner to SHOT and ends the program.
shoot_window() {
    local home
    home=$(mktemp -d)
    display=$((display + 1)) # a screen of its own for each shot
    mkdir -p "$home/.config/Vantorq_Converter"
    printf '%s' "$1" >"$home/.config/Vantorq_Converter/settings.json"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        xvfb-run -n "$display" -s "-screen 0 1280x900x24" bash -c '
            "$0" & program=$!
            # Hardware detection runs before the window shows; wait for it, then for painting.
            for _ in $(seq 100); do
                xwininfo -root -tree | grep -q "Vantorq Video Converter" && break
                sleep 0.2
            done
            sleep 1.5
            eval "$2"
            import -window root -crop 1000x700+0+0 +repage "$1"
            kill "$program"' "$build/vantorq-video-converter" "$2" "${3:-}"
    rm -rf "$home"
}
