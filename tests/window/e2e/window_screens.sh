# veltor-window on a display: the menu's texts and colours at their cells, the
# video-mode question, a picture shown 1:1 in the file's palette after O, no
# work while a key is awaited, and Q ending with exit code 0. What the text
# screen should hold comes from the scripted binary given the same keys.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
start_display
start_window

wait_for_screen "$(headless_screen 'q')"
# Title light blue, the H of row 4 light cyan, labels white, values yellow, as the PC showed them.
[ "$(cell_color 1 1)" = 5555ff ] || fail "row 1 is $(cell_color 1 1), not light blue"
[ "$(cell_color 4 4)" = 55ffff ] || fail "the H of row 4 is $(cell_color 4 4), not light cyan"
[ "$(cell_color 1 4)" = ffffff ] || fail "row 4 begins in $(cell_color 1 4), not white"
[ "$(cell_color 1 20)" = ffffff ] || fail "the label of row 20 is $(cell_color 1 20), not white"
[ "$(cell_color 49 20)" = ffff55 ] || fail "the repeat scale is $(cell_color 49 20), not yellow"
[ "$(cell_color 8 19)" = ffff55 ] || fail "the input name is $(cell_color 8 19), not yellow"

# A key wait sleeps: under a tenth of a second of processor time in two seconds.
ticks() { awk '{print $14 + $15}' "/proc/$WINDOW_PID/stat"; }
before=$(ticks); sleep 2; used=$(( $(ticks) - before ))
[ "$used" -lt 10 ] || fail "$used hundredths of a second of processor time while a key was awaited"

# H: the question, then the stereogram; O, then any key writes HIDDEN.BMP.
keys h
wait_for_screen "$(headless_screen 'h')"
type_text 2; keys Return
wait_for_picture
keys o x
wait_for "See the file VELTOR.DOC for more information"
[ -f "$WORK/HIDDEN.BMP" ] || fail "no HIDDEN.BMP"

# D shows it; after O every pixel is the colour ImageMagick reads in the file, 1:1
# in the middle of the 1280 x 800 room above the status line, black around it.
keys d; wait_for "Select a file:"
keys o; wait_for "Which Video Mode would you like to use?"
type_text 2; keys Return
wait_for_picture
keys o
# The new palette is shown when the window has read the key, however long that takes.
convert "$WORK/HIDDEN.BMP" "$WORK/file.png"
deadline=$((SECONDS + WAIT_SECONDS))
until shot picture && convert "$WORK/picture.ppm" -crop 640x480+320+160 +repage "$WORK/shown.png" &&
  differing=$(compare -metric AE "$WORK/shown.png" "$WORK/file.png" null: 2>&1) && [ "$differing" = 0 ]; do
  [ $SECONDS -lt $deadline ] || fail "${differing:-all} pixels differ from the file"
  sleep 0.2
done
around=$(convert "$WORK/picture.ppm" -crop 1280x800+0+0 +repage -fill black -draw 'rectangle 320,160 959,639' \
  -format '%k' info:)
[ "$around" = 1 ] || fail "the window around the picture holds $around colours, not black alone"

keys x
wait_for "See the file VELTOR.DOC for more information"
keys q
expect_exit 0
echo PASS
