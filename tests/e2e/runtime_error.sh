# A run-time error (no PT1.BMP in the folder) ends with its code, the message on
# standard error and the terminal restored.
source "$(dirname "$0")/E2eCommon.bash" "$@"
start_veltor 100 30
expect_exit 2
expect_terminal_restored
grep -q "^Runtime error 2" "$WORK/stderr" || fail "standard error: $(cat "$WORK/stderr")"
echo PASS
