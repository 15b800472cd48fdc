# The dim status line outside the PC's screen: at 100 x 30 the modes' sizes at the
# video-mode question, the palette keys under the picture, and after H the file
# written with its palette; at exactly 80 x 25 nothing of it beside the text
# screen, but the palette keys under the picture all the same.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
modes="0 320x200  1 640x400  2 640x480  3 800x600  4 1024x768  5 640x350  6 1280x1024"
E=$'\e'

start_veltor 100 30
wait_for_menu
expect_row 26 ""
keys h
wait_for "Which Video Mode would you like to use?"
wait_for "$modes"
expect_row 26 "$modes"
row_colors 26 | grep -qF "${E}[2m" || fail "the status line is not dim: $(row_colors 26 | cat -v)"
type_text 2
keys Enter
wait_for_picture
# Under the picture, word-wrapped over the two rows kept for them.
for words in "0-8 random palette" "M colour map" "file palette" "keep it"; do
  wait_for "$words"
done
keys o x
wait_for_menu
expect_row 26 "HIDDEN.BMP 640x480 written, palette: PT1.BMP's palette"
keys z
wait_for "Set Z-Scale (0..2):"
expect_row 26 ""  # the next key ends the last action's hint
type_text 1
keys Enter
wait_for_menu
keys q
expect_exit 0
end_session

# Exactly the PC's screen: no hint beside the text screen, the keys under the picture.
start_veltor 80 25
wait_for_menu
keys h
wait_for "Which Video Mode would you like to use?"
screen | grep -qF "1024x768  5" && fail "a status line at 80 x 25"
type_text 2
keys Enter
wait_for_picture
wait_for "keep it"  # at the beep
expect_row 23 "palette: all black  0-8 random palette  M colour map  O file palette  other key:"
expect_row 24 "keep it"
keys x
wait_for_menu
screen | grep -qF "written" && fail "a status line at 80 x 25 after H"
expect_row 25 ""
# The shape question's keys under its picture, then that any key goes on.
generate_in_mode_2 i
wait_for "T torus  S sphere  P pyramid  W waves  C columns  M message  other key:"
keys t
wait_for "press any key"
keys x
wait_for_menu
keys q
expect_exit 0
echo PASS
