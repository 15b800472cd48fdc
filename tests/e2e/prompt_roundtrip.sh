# A setting prompt answered in the terminal: typed characters echo, Enter ends
# the line, the menu shows the new value.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
keys z
wait_for "A setting of 2"
type_text "1.25"
wait_for "1.25"
keys Enter
wait_for "Z-Scale Multiplier: 1.250"
expect_row 19 "$(printf '%-34s%s' "Input: TORUS.BMP" "Z-Scale Multiplier: 1.250")"
quit_at_menu
echo PASS
