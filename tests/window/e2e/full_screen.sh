# Alt+Enter on a desktop that grants no full screen (Xvfb with no window
# manager): the window stays 1280 x 816, its picture as it was pixel for pixel,
# once and twice; the status line says why.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
start_display
start_window
wait_for "See the file VELTOR.DOC for more information"
keys h
wait_for "Which Video Mode would you like to use?"
type_text 2; keys Return
wait_for_picture
wait_for_status "0-8 random palette"
sleep 0.5  # the beep, then the palette keys' wait
shot before
convert "$WORK/before.ppm" -crop 1280x800+0+0 +repage "$WORK/before.png"
for press in once twice; do
  keys alt+Return
  wait_for_status "no full screen: the desktop has no window manager to grant it"
  geometry=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: //p')
  [ "$geometry" = 1280x816 ] || fail "after Alt+Enter $press the window is $geometry"
  shot after
  [ "$(identify -format '%wx%h' "$WORK/after.ppm")" = 1280x816 ] || fail "the shot after Alt+Enter $press is cut"
  convert "$WORK/after.ppm" -crop 1280x800+0+0 +repage "$WORK/after.png"
  differing=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1)
  [ "$differing" = 0 ] || fail "after Alt+Enter $press $differing pixels of the picture differ"
done
keys x
wait_for "See the file VELTOR.DOC for more information"
keys q
expect_exit 0
echo PASS
