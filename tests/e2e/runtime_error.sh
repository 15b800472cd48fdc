# A run-time error (no PT1.BMP in the folder) ends with its code, the message on
# standard error and the terminal restored. Failing before the first menu, the
# program leaves the terminal's earlier lines as they were.
source "$(dirname "$0")/E2eCommon.bash" "$@"
start_veltor 100 30 "echo EARLIER-OUTPUT;"
expect_exit 2
expect_terminal_restored
grep -q "^Runtime error 2" "$WORK/stderr" || fail "standard error: $(cat "$WORK/stderr")"
grep -qF "(in $WORK)" "$WORK/stderr" || fail "the folder is not named: $(cat "$WORK/stderr")"
wait_for AFTER-VELTOR
expect_row 1 EARLIER-OUTPUT
expect_row 2 AFTER-VELTOR
echo PASS
