# A terminal made smaller than 80 x 25 shows a note asking to enlarge it instead
# of a garbled menu; made large enough again, the whole screen is drawn anew.
# Q while the note is shown takes the note away with the program.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
tm resize-window -t "$PANE" -x 60 -y 20
wait_for "Please enlarge this terminal"
wait_for "(it is 60 x 20 now)"
screen | grep -qF "CURRENT SETTINGS" && fail "the menu is still shown in a small terminal"
keys z  # the program goes on: the prompt is drawn when there is room again
tm resize-window -t "$PANE" -x 90 -y 28
wait_for "A setting of 2"
screen | grep -qF "Please enlarge" && fail "the note stayed"
type_text "0.5"
keys Enter
wait_for "Z-Scale Multiplier: 0.500"
expect_row 4 "**(H)ide Input with Current Pattern/Display on Screen/Create Hidden Output**"
quit_at_menu
end_session

start_veltor 60 20
wait_for "Please enlarge this terminal"
keys q
expect_exit 0
expect_terminal_restored
wait_for "AFTER-VELTOR"
# Any of the note's three lines: the shell's output below may scroll the first off the top.
screen | grep -qF -e "enlarge" -e "to at least" -e " now)." && fail "the note stayed after Q"
echo PASS
