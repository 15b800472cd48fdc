# D then I shows the input picture: the video-mode question, then the picture as
# coloured block symbols (tmux has no pixel graphics); a key returns to the menu.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
# The picture: most cells of the window hold a block symbol in true colour.
show_picture i
screen_colors | grep -q $'\e\\[38;2;' || fail "no true colour in the picture"
screen | grep -qF "Which Video Mode" && fail "the question is still on the screen"

keys x
wait_for_menu
symbols=$(symbol_cells)
[ "$symbols" -eq 0 ] || fail "$symbols symbol cells left around the menu"
expect_row 18 "CURRENT SETTINGS"
quit_at_menu
echo PASS
