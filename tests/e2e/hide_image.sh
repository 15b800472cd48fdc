# H builds the stereogram over the depth map in the terminal: the video-mode
# question, the picture, the pattern's palette with O, then the menu again with
# an output that another tool reads and that D then O shows.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
hide_with_pattern_palette
[ -f "$WORK/HIDDEN.BMP" ] || fail "no HIDDEN.BMP"
size=$(identify -format '%w %h %z' "$WORK/HIDDEN.BMP" 2>&1) || fail "identify: $size"
[ "$size" = "640 480 8" ] || fail "identify says $size"
# The pattern's palette went into the file: not every pixel is black.
colours=$(convert "$WORK/HIDDEN.BMP" -format '%k' info: 2>&1)
[ "$colours" -gt 100 ] || fail "only $colours colours in the output"

show_picture o
keys x
wait_for_menu
quit_at_menu
echo PASS
