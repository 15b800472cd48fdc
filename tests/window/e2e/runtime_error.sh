# A run-time error in the window: its line stays on the text screen until a key,
# then the program ends with the error's number, the line also on standard error.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
start_display
start_window
wait_for "See the file VELTOR.DOC for more information"
keys z
wait_for "Set Z-Scale"
type_text abc; keys Return
wait_for "Runtime error 106"
wait_for "Press any key to close the window"
[ -f "$WORK/exit" ] && fail "the window closed before a key"
keys x
expect_exit 106
grep -q "^Runtime error 106" "$WORK/stderr" || fail "no error line on standard error"
echo PASS
