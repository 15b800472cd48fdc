# Ctrl-C and SIGTERM while a picture is shown (the cursor hidden, the screen full of
# symbols): the text screen comes back, then the terminal as it was, cursor shown.
# A crash there cannot draw the text screen again, but gives the terminal back
# all the same: its modes, and the cursor.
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
  if [ "$how" = SEGV ]; then
    [ "$(cursor_shown)" = 1 ] || fail "the cursor was left hidden after the crash"
    end_session
    return
  fi
  [ "$(symbol_cells)" -eq 0 ] || fail "the picture stayed after the end"
  screen | grep -qF "Which Video Mode would you like to use?" || fail "the text screen did not come back"
  [ "$(cursor_shown)" = 1 ] || fail "the cursor was left hidden"
  [ -s "$WORK/stderr" ] && fail "something on standard error: $(cat "$WORK/stderr")"
  end_session
}

stop_in_picture ctrl-c 130
stop_in_picture TERM 143
stop_in_picture SEGV 139
echo PASS
