# Ctrl-C, SIGTERM, SIGHUP and a crash each end the program with the terminal's
# modes restored: 128 + the signal, as a shell reports it.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples

stop_with() {
  local how=$1 expected=$2
  start_veltor 100 30
  wait_for_menu
  stop_veltor "$how"
  expect_exit "$expected"
  expect_terminal_restored
  [ "$how" = SEGV ] || expect_row 18 "CURRENT SETTINGS"
  end_session
}

stop_with ctrl-c 130
stop_with TERM 143
stop_with HUP 129
stop_with SEGV 139
echo PASS
