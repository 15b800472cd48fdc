# The status line under the PC screen and the title: at the video-mode question
# the modes' sizes, at the beep the palette keys and the palette the next key
# writes, after the write the file written, on a refusal its reason; the window
# is the 1280 x 800 screen and the line under it, never over the picture. Q after
# the refusal ends with 1, the refusal on standard error too.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
mkfifo "$WORK/PIPE.BMP"
start_display
start_window
wait_for "See the file VELTOR.DOC for more information"
geometry=$(xdotool getwindowgeometry "$WID" | sed -n 's/.*Geometry: //p')
[ "$geometry" = 1280x816 ] || fail "the window is $geometry, not 1280 x 800 and a line of 16"

keys h
wait_for "Which Video Mode would you like to use?"
wait_for_status "0 320x200  1 640x400  2 640x480"
type_text 2; keys Return
wait_for_picture
wait_for_status "palette: all black  0-8 random palette  M colour map  O file palette  other key: keep it"
wait_for_title "veltor - palette: all black  0-8 random palette"
# The line has a row of its own under the picture: text on black, nothing of the picture.
shot picture
convert "$WORK/picture.ppm" -crop 1280x16+0+800 +repage "$WORK/line.png"
[ "$(convert "$WORK/line.png" -format '%k' info:)" = 2 ] || fail "the status line's row is not text on black"
keys 1
wait_for_status "palette: random palette 1  0-8"
keys o x
wait_for "See the file VELTOR.DOC for more information"
wait_for_status "HIDDEN.BMP 640x480 written, palette: PT1.BMP's palette"
wait_for_title "veltor - HIDDEN.BMP 640x480 written, palette: PT1.BMP's palette"

# A refusal: its screen, the line and the title say it; the run then ends with 1.
keys c; wait_for "Select a file:"
keys i; wait_for "Input BMP Filename"
type_text PIPE.BMP; keys Return
wait_for "See the file VELTOR.DOC for more information"
keys h
wait_for "Not done: PIPE.BMP is not a regular file"
wait_for_status "Not done: PIPE.BMP is not a regular file"
wait_for_title "veltor - Not done: PIPE.BMP is not a regular file"
keys x
wait_for "See the file VELTOR.DOC for more information"
keys q
expect_exit 1
grep -qF "veltor: Not done: PIPE.BMP is not a regular file" "$WORK/stderr" || fail "no refusal on standard error"
echo PASS
