# Cursor and function keys at the main menu are single keys that match no
# command: the menu is drawn again and the next key is read as a command.
# Left and Right end in D and C, which would open sub-menus if they leaked; so do
# the Linux console's F3 and F4, and Shift-F3 with its modifier ends in R.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
keys Left Right Up F5 Home
keys -H 1b 5b 5b 43
keys -H 1b 5b 5b 44
keys -H 1b 4f 32 52
keys z
wait_for "A setting of 2"
screen | grep -qF "Select a file:" && fail "an arrow's code reached a command"
keys Enter 2 Enter
wait_for "Z-Scale Multiplier: 2.000"
keys q
expect_exit 0
echo PASS
