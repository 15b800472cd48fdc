# Ctrl-C and SIGTERM while a colour map of 10 GB (one hole, so nothing but blanks)
# is being read for D C: the program ends at once with 130 or 143, where reading
# the whole map would take far longer than the wait, and gives the terminal back.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
rm "$WORK/KOR1.MAP"
truncate -s 10G "$WORK/KOR1.MAP"

# True while veltor holds the colour map open: it is reading it.
reading_map() {
  local pid fd
  pid=$(veltor_pid)
  [ -n "$pid" ] || return 1
  for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd")" = "$WORK/KOR1.MAP" ] && return 0
  done
  return 1
}

wait_for_reading() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until reading_map; do
    [ $SECONDS -lt $deadline ] || fail "the colour map was never read"
    sleep 0.05
  done
}

for stop in "ctrl-c 130" "TERM 143"; do
  set -- $stop
  start_veltor 100 30
  wait_for_menu
  keys d
  wait_for "Display File On-Screen"
  keys c
  wait_for "Which Video Mode would you like to use?"
  type_text 2
  keys Enter
  wait_for_reading
  stop_veltor "$1"
  expect_exit "$2"
  expect_terminal_restored
  end_session
done
echo PASS
