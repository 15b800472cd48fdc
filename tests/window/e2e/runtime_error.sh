# A run-time error in the window: its line stays on the text screen until a key,
# then the program ends with the error's number, the line also on standard error,
# once. A signal while the line is shown ends the program with the line already
# on standard error.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
start_display

show_error() {
  rm -f "$WORK/exit"
  start_window
  wait_for "See the file VELTOR.DOC for more information"
  keys z
  wait_for "Set Z-Scale"
  type_text abc; keys Return
  wait_for "Runtime error 106"
  wait_for "Press any key to close the window"
  [ -f "$WORK/exit" ] && fail "the window closed before a key"
}

expect_error_line_once() {
  [ "$(grep -c '^Runtime error 106: invalid numeric format: "abc"$' "$WORK/stderr")" = 1 ] ||
    fail "not one error line on standard error: $(cat "$WORK/stderr")"
}

show_error
keys x
expect_exit 106
expect_error_line_once

for stop in "TERM 143" "INT 130"; do
  set -- $stop
  show_error
  kill -"$1" "$WINDOW_PID"
  expect_exit "$2"
  expect_error_line_once
done
echo PASS
