# Every way H can be stopped in the terminal while its output is open (signals
# from outside, a crash, a file size limit) leaves the earlier HIDDEN.BMP as it
# was, no half-written file beside it, the inputs unchanged, and the terminal's
# modes and cursor as they were. SIGPIPE is passed over: the run goes on.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples

cursor_shown() { tm display-message -p -t "$PANE" '#{cursor_flag}'; }
sums() { (cd "$WORK" && md5sum PT1.BMP TORUS.BMP KOR1.MAP HIDDEN.BMP); }

# H with the earlier output in place, up to its picture on the screen.
start_hiding() {
  cp "$WORK/KOR1.MAP" "$WORK/HIDDEN.BMP"
  BEFORE=$(sums)
  start_veltor 100 30 "$1"
  wait_for_menu
  keys h
  wait_for "Current Picture Size: 640x480x256"
  type_text 2
  keys Enter
}

expect_nothing_lost() {
  [ "$(sums)" = "$BEFORE" ] || fail "a file changed: $(sums)"
  partial=$(cd "$WORK" && ls -A | grep -F .HIDDEN.BMP.) && fail "left behind: $partial"
  expect_terminal_restored
  wait_for "AFTER-VELTOR"
  [ "$(cursor_shown)" = 1 ] || fail "the cursor was left hidden"
}

stop_while_hiding() {
  local how=$1 expected=$2
  start_hiding ""
  wait_for_picture
  stop_veltor "$how"
  expect_exit "$expected"
  expect_nothing_lost
  end_session
}

for stop in "ctrl-c 130" "TERM 143" "HUP 129" "QUIT 131" "USR1 138" "ALRM 142" "XCPU 152" "SEGV 139"; do
  stop_while_hiding $stop
done

# A file size limit of 512 bytes: the write fails, run-time error 101.
start_hiding "ulimit -f 1;"
expect_exit 101
grep -q "Runtime error 101" "$WORK/stderr" || fail "no run-time error 101: $(cat "$WORK/stderr")"
expect_nothing_lost
end_session

start_hiding ""
wait_for_picture
stop_veltor PIPE
keys x
wait_for_menu
keys q
expect_exit 0
[ "$(identify -format '%w %h' "$WORK/HIDDEN.BMP" 2>&1)" = "640 480" ] || fail "no new HIDDEN.BMP"
echo PASS
