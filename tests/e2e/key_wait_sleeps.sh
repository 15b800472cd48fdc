# A key wait in the terminal sleeps: at the menu, and at the palette keys after
# the beep, whose sound card is let go while the key is awaited (an open one is
# fed silence all the while).
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 100 30 "SDL_AUDIODRIVER=dummy"
wait_for_menu
PID=$(veltor_pid)
[ -n "$PID" ] || fail "no veltor process"
ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
# Under a tenth of a second of processor time in two seconds.
expect_asleep() {
  local before used
  before=$(ticks); sleep 2; used=$(( $(ticks) - before ))
  [ "$used" -lt 10 ] || fail "$used hundredths of a second of processor time while a key was awaited $1"
}
expect_asleep "at the menu"

keys h
wait_for "Current Picture Size: 640x480x256"
type_text 2
keys Enter
wait_for_picture
wait_for "0-8 random palette"  # after the beep
card_threads() { cat /proc/"$PID"/task/*/comm 2>/dev/null | grep -c '^SDLAudio'; }
deadline=$((SECONDS + WAIT_SECONDS))
until [ "$(card_threads)" = 0 ]; do
  [ $SECONDS -lt $deadline ] || fail "the sound card stayed open after the beep"
  sleep 0.1
done
expect_asleep "after the beep"
keys x
wait_for_menu
quit_at_menu
echo PASS
