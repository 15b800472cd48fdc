# Q ends with exit code 0, the terminal's modes as they were, the last menu left
# on the screen and the shell going on below it.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30
wait_for_menu
quit_at_menu
wait_for "AFTER-VELTOR"
expect_row 24 "See the file VELTOR.DOC for more information"
expect_row 25 "AFTER-VELTOR"
expect_row 18 "CURRENT SETTINGS"
[ -s "$WORK/stderr" ] && fail "something on standard error: $(cat "$WORK/stderr")"
echo PASS
