# Ctrl-Z stops veltor with the terminal given back as at the end; after fg it
# takes the terminal back and draws the whole screen again, and the next key acts
# at once: at the menu, at a prompt, during drawing and in the palette keys.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples

# An interactive shell with job control, so that fg brings veltor back.
start_shell() {
  SESSIONS=$((SESSIONS + 1))
  SOCKET=$SOCKET_BASE-$SESSIONS
  tm new-session -d -s "$PANE" -x 100 -y 30 -c "$WORK" \
    "env -i PATH=/usr/bin:/bin HOME='$WORK' TERM=xterm-256color PS1='sh> ' bash --norc --noprofile -i" ||
    fail "tmux did not start"
  wait_for "sh>"
  type_text "stty -a >'$WORK/stty.before'"
  keys Enter
  type_text "'$VELTOR' 2>'$WORK/stderr'"
  keys Enter
  wait_for_menu
}

# Ctrl-Z (or SIGTSTP from outside): the shell's prompt with the terminal's modes as before; fg: veltor's
# keyboard raw again and the screen drawn anew, which shows the given text (or
# the picture).
suspend_and_resume() {
  local shown=$1 how=${2:-ctrl-z} pid
  pid=$(pgrep -x -P "$(tm display-message -p -t "$PANE" '#{pane_pid}')" veltor)
  [ -n "$pid" ] || fail "no veltor process"
  if [ "$how" = ctrl-z ]; then keys C-z; else kill -TSTP "$pid"; fi
  wait_for "Stopped"
  [ "$(tm display-message -p -t "$PANE" '#{cursor_flag}')" = 1 ] || fail "stopped, the shell's cursor is hidden"
  # The pane cleared while veltor is stopped: what shows after fg, veltor drew anew.
  type_text "printf '\\033[H\\033[2J'; stty -a >'$WORK/stty.stopped'; fg; echo \"fg=\$?\""
  keys Enter
  if [ "$shown" = picture ]; then wait_for_picture; else wait_for "$shown"; fi
  cmp -s "$WORK/stty.before" "$WORK/stty.stopped" || fail "stopped, the terminal was not as before: $(diff "$WORK/stty.before" "$WORK/stty.stopped")"
  stty -F "/proc/$pid/fd/0" -a | grep -q -- '-icanon' || fail "after fg the keyboard is not raw"
}

start_shell
suspend_and_resume "See the file VELTOR.DOC for more information"
keys z  # acts at once: no Enter
wait_for "Set Z-Scale (0..2):"
suspend_and_resume "Set Z-Scale (0..2):"
type_text 1.5
wait_for "1.5"
keys Enter
wait_for "Z-Scale Multiplier: 1.5"

keys h
wait_for "Which Video Mode would you like to use?"
type_text 6
keys Enter C-z  # stopped while the picture is drawn, or at its beep
wait_for "Stopped"
type_text "printf '\\033[H\\033[2J'; fg; echo \"fg=\$?\""
keys Enter
wait_for_picture
wait_for_title "palette: all black"  # the palette keys
suspend_and_resume picture sigtstp
keys 3
wait_for_title "palette: random palette 3"
keys x
wait_for_menu
keys q
wait_for "fg=0"  # the last fg ends with veltor's exit code
type_text "stty -a >'$WORK/stty.after'"
keys Enter
deadline=$((SECONDS + WAIT_SECONDS))
until [ -s "$WORK/stty.after" ]; do [ $SECONDS -lt $deadline ] || fail "no stty after the end"; sleep 0.1; done
cmp -s "$WORK/stty.before" "$WORK/stty.after" || fail "after the end the terminal was not as before"
echo PASS
