# The size most terminals open with, 80 x 24, one row short of the PC's screen:
# the menu's 24 rows stand whole, a question typed on row 25 is shown with the
# rows above it (the view one row down), a picture keeps its keys under it, and
# H writes what a scripted run writes.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
mkdir "$WORK/scripted"
cp "$WORK"/* "$WORK/scripted/" 2>/dev/null
(cd "$WORK/scripted" && printf 'H2\rO\rQ' | "$VELTOR" >/dev/null) || fail "the scripted H failed"
for i in $(seq 1 90); do : >"$WORK/F$i.BMP"; done  # a listing long enough to push the name's question to row 25

start_veltor 80 24
wait_for_menu
screen | grep -qF "Please enlarge" && fail "80 x 24 refused"
expect_row 1 "VELTOR  -  hidden-image stereograms from a depth map and a pattern tile"
expect_row 24 "See the file VELTOR.DOC for more information"

keys h
wait_for "Which Video Mode would you like to use?"
type_text 2
keys Enter
wait_for_picture
wait_for "keep it"  # the palette keys, under the picture
screen | grep -qF "0-8 random palette  M colour map  O file palette" || fail "the palette keys are not on the screen"
keys o Enter
wait_for_menu
expect_row 1 "VELTOR  -  hidden-image stereograms from a depth map and a pattern tile"
cmp -s "$WORK/HIDDEN.BMP" "$WORK/scripted/HIDDEN.BMP" || fail "HIDDEN.BMP differs from the scripted run's"

keys c
wait_for "Select a file:"
keys i
wait_for "Input BMP Filename (Default is VELTOR.BMP):"
type_text TORUS.BMP
wait_for "Input BMP Filename (Default is VELTOR.BMP): TORUS.BMP"
expect_row 24 "Input BMP Filename (Default is VELTOR.BMP): TORUS.BMP"
keys Enter
wait_for_menu
expect_row 1 "VELTOR  -  hidden-image stereograms from a depth map and a pattern tile"  # the view back up
quit_at_menu
echo PASS
