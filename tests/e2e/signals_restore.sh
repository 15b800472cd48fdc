# Ctrl-C, SIGTERM, SIGHUP and a crash each end the program with the terminal's
# modes restored: 128 + the signal, as a shell reports it.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples

stop_with() {
  local how=$1 expected=$2 pid
  start_veltor 100 30
  wait_for_menu
  if [ "$how" = ctrl-c ]; then
    keys C-c
  else
    pid=$(veltor_pid)
    [ -n "$pid" ] || fail "no veltor process"
    kill -s "$how" "$pid"
  fi
  expect_exit "$expected"
  expect_terminal_restored
  [ "$how" = SEGV ] || expect_row 18 "CURRENT SETTINGS"
  tm kill-server
  rm -f "$WORK/exit" "$WORK/stty"
}

stop_with ctrl-c 130
stop_with TERM 143
stop_with HUP 129
stop_with SEGV 139
echo PASS
