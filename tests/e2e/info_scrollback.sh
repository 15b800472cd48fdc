# I then P in a real terminal: the report's rows, then 256 palette lines that
# scroll past the screen; every one of them stays readable in the terminal's
# own scrollback, in order, and the menu comes back after the last key.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
keys i
wait_for "Select a file:"
keys p
wait_for "Be Prepared to Hit the <Pause> Key"
expect_row 1 "Information about File: PT1.BMP 100x100x256"
expect_row 23 "Be Prepared to Hit the <Pause> Key"
keys x
wait_for "Col:255 R:"

# The whole history of the pane: scrollback first, then the screen.
history=$(tm capture-pane -p -S - -t "$PANE")
listed=$(grep -cE '^Col:[ 0-9]{3} R:[ 0-9]{3} G:[ 0-9]{3} B:[ 0-9]{3}$' <<<"$history")
[ "$listed" -eq 256 ] || fail "$listed palette lines in the terminal's history, expected 256"
for k in 0 1 2 127 254 255; do
  line=$(printf 'Col:%3d R:' "$k")
  grep -qF "$line" <<<"$history" || fail "no line for entry $k in the history"
done
order=$(grep -oE '^Col:[ 0-9]{3}' <<<"$history" | tr -d 'Col: ' | tr '\n' ' ')
[ "$order" = "$(seq -s ' ' 0 255) " ] || fail "palette lines out of order: $order"
grep -qF "Information about File: PT1.BMP 100x100x256" <<<"$history" || fail "the report's first row is gone"

keys x
wait_for_menu
quit_at_menu
echo PASS
