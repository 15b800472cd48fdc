# Cursor and function keys at the main menu are single keys that match no
# command: the menu is drawn again and the next key is read as a command.
# Left and Right end in D and C, which would open sub-menus if they leaked.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
keys Left Right Up F5 Home
keys z
wait_for "A setting of 2"
screen | grep -qF "Select a file:" && fail "an arrow's code reached a command"
keys Enter 2 Enter
wait_for "Z-Scale Multiplier: 2.000"
keys q
expect_exit 0
echo PASS
