# Debian's kitty under Xvfb: the first picture of a graphics screen shows at once,
# before any palette key: D shows TORUS.BMP in the palette the screen opens with,
# and H shows its drawing at the beep (all but the two markers, which the file
# written after it never holds, are the pixels of that file in the same palette).
source "$(dirname "$0")/X11Common.bash" "$@"
IN_DISPLAY_PALETTE=$(realpath "$4")
command -v kitty >/dev/null || fail "kitty is missing: scripts/install-deps.sh test installs it"
export LIBGL_ALWAYS_SOFTWARE=1

# The file through the screen's start-up palette, as a PNG of its own size.
expected_picture() {
  "$IN_DISPLAY_PALETTE" "$1" "$WORK/expected.rgb" || fail "in-display-palette cannot read $1"
  convert -size "$2" -depth 8 "rgb:$WORK/expected.rgb" "$WORK/expected.png"
}

# Polls until the top-left of the screen differs from the expected PNG in at most
# the given number of pixels.
expect_shown() {
  local size=$1 most=$2 deadline=$((SECONDS + WAIT_SECONDS)) differing=
  while :; do
    import -window root "$WORK/shot.png" 2>/dev/null &&
      convert "$WORK/shot.png" -crop "${size}+0+0" +repage "$WORK/top.png" &&
      differing=$(compare -metric AE "$WORK/expected.png" "$WORK/top.png" null: 2>&1)
    [ -n "$differing" ] && [ "${differing%%.*}" -le "$most" ] 2>/dev/null && {
      echo "$size shown, $differing pixels differ"
      return 0
    }
    [ $SECONDS -lt $deadline ] || fail "the screen never showed the picture: ${differing:-no screenshot} pixels differ"
    sleep 0.3
  done
}

start_x
# What H writes, made first by a scripted run on the same start-up files.
mkdir "$WORK/scripted"
"$SAMPLES" "$WORK/scripted" >/dev/null || fail "veltor-samples failed"
(cd "$WORK/scripted" && printf 'h2\rxq' | "$VELTOR" >/dev/null) || fail "the scripted H failed"

start_terminal kitty --config NONE -o window_padding_width=0 -o placement_strategy=top-left \
  -o remember_window_size=no -o initial_window_width=1000 -o initial_window_height=800 \
  sh -c "$(veltor_command)"
expected_picture "$WORK/TORUS.BMP" 640x480
type_keys d i 2 Return
expect_shown 640x480 0
type_keys x h 2 Return
expected_picture "$WORK/scripted/HIDDEN.BMP" 640x480
expect_shown 640x480 400  # the markers
type_keys x q
expect_exit 0
cmp -s "$WORK/HIDDEN.BMP" "$WORK/scripted/HIDDEN.BMP" || fail "H wrote another HIDDEN.BMP than the scripted run"
echo PASS
