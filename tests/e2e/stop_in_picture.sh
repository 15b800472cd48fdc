# Ctrl-C and SIGTERM while a picture is shown (the cursor hidden, the screen full of
# symbols): the text screen comes back, then the terminal as it was, cursor shown.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples

cursor_shown() { tm display-message -p -t "$PANE" '#{cursor_flag}'; }

stop_in_picture() {
  local how=$1 expected=$2
  start_veltor 100 30
  wait_for_menu
  show_picture i
  [ "$(cursor_shown)" = 0 ] || fail "the cursor shows over the picture"
  stop_veltor "$how"
  expect_exit "$expected"
  expect_terminal_restored
  wait_for "AFTER-VELTOR"
  [ "$(symbol_cells)" -eq 0 ] || fail "the picture stayed after the end"
  screen | grep -qF "Which Video Mode would you like to use?" || fail "the text screen did not come back"
  [ "$(cursor_shown)" = 1 ] || fail "the cursor was left hidden"
  [ -s "$WORK/stderr" ] && fail "something on standard error: $(cat "$WORK/stderr")"
  end_session
}

stop_in_picture ctrl-c 130
stop_in_picture TERM 143
echo PASS
