# One scripted road (H with the start-up samples, mode 2, O, a key to leave, Q)
# in each front end: the scripted binary, veltor in a terminal (tmux) and
# veltor-window. All three write the same HIDDEN.BMP, byte for byte, and the two
# with a speaker sound the same three beeps, taken from SDL's disk audio driver.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
mkdir "$WORK/headless" "$WORK/terminal"
"$SAMPLES" "$WORK/headless" >/dev/null && "$SAMPLES" "$WORK/terminal" >/dev/null || fail "veltor-samples failed"

# The scripted binary.
(cd "$WORK/headless" && printf 'h2\roxq' | "$VELTOR" >/dev/null 2>&1) || fail "the scripted run failed"

# SDL's disk driver writes its file anew at each opening of the card, and the
# card is let go between beeps: each recording is a pipe, read into the one file
# by a reader that holds it open for writing too, so that it never meets its end.
APPENDERS=()
record() {
  mkfifo "$WORK/$1.raw" || fail "no pipe for the recording"
  (exec 3<>"$WORK/$1.raw"; exec cat <&3 >>"$WORK/$1.pcm") &
  APPENDERS+=($!)
}
record terminal
record window

# The terminal, in a tmux server of its own.
SOCKET=veltor-window-e2e-$$
tm() { timeout 10 tmux -L "$SOCKET" -f /dev/null "$@" </dev/null; }
trap 'tm kill-server >/dev/null 2>&1; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET"; kill "${APPENDERS[@]}" 2>/dev/null; cleanup' EXIT
unset TMUX
tm new-session -d -s e2e -x 100 -y 30 -c "$WORK/terminal" \
  "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='$WORK/terminal.raw' TERM=xterm-256color '$VELTOR'; echo \$? >'$WORK/terminal.exit'; sleep 600" ||
  fail "tmux did not start"
pane_shows() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until tm capture-pane -p -t e2e | grep -qF -- "$1"; do
    [ $SECONDS -lt $deadline ] || fail "the terminal never showed: $1"
    sleep 0.1
  done
}
# Each key after the beep before it has ended, so that every beep stands alone:
# the recording holds that many tones, each followed by silence.
beeps_ended() {
  local count
  count=$(od -An -v -t d2 -w2 "$1" 2>/dev/null | awk '$1 != 0 { run = 1; next } run { ++ended; run = 0 } END { print ended + 0 }')
  [ "$count" -ge "$2" ]
}
wait_for_beeps() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until beeps_ended "$1" "$2"; do
    [ $SECONDS -lt $deadline ] || fail "the recording $1 never held $2 whole beeps"
    sleep 0.1
  done
}
pane_shows "See the file VELTOR.DOC"
tm send-keys -t e2e h
pane_shows "Which Video Mode would you like to use?"
tm send-keys -t e2e 2 Enter
pane_shows "▀"  # the picture, in symbols
wait_for_beeps "$WORK/terminal.pcm" 1; tm send-keys -t e2e o
wait_for_beeps "$WORK/terminal.pcm" 2; tm send-keys -t e2e x
pane_shows "See the file VELTOR.DOC"
tm send-keys -t e2e q
deadline=$((SECONDS + WAIT_SECONDS))
until [ -s "$WORK/terminal.exit" ]; do [ $SECONDS -lt $deadline ] || fail "veltor did not end"; sleep 0.1; done
[ "$(cat "$WORK/terminal.exit")" = 0 ] || fail "veltor ended with $(cat "$WORK/terminal.exit")"

# The window.
start_display
AUDIO_DRIVER=disk start_window
wait_for "See the file VELTOR.DOC"
keys h
wait_for "Which Video Mode would you like to use?"
type_text 2; keys Return
wait_for_picture
wait_for_beeps "$WORK/window.pcm" 1
# While the key is awaited after the beep, the sound card is let go: an open one
# feeds it silence all the while (SDL's thread for it goes with it).
card_threads() { cat /proc/"$WINDOW_PID"/task/*/comm 2>/dev/null | grep -c '^SDLAudio'; }
deadline=$((SECONDS + WAIT_SECONDS))
until [ "$(card_threads)" = 0 ]; do
  [ $SECONDS -lt $deadline ] || fail "the sound card stayed open after the beep"
  sleep 0.1
done
keys o
wait_for_beeps "$WORK/window.pcm" 2; keys x
wait_for "See the file VELTOR.DOC"
keys q
expect_exit 0

cmp "$WORK/headless/HIDDEN.BMP" "$WORK/terminal/HIDDEN.BMP" || fail "the terminal's HIDDEN.BMP differs from the scripted one"
cmp "$WORK/headless/HIDDEN.BMP" "$WORK/HIDDEN.BMP" || fail "the window's HIDDEN.BMP differs from the scripted one"

# Each stretch of tone in a recording of 16-bit samples: its length and its changes of sign.
tones() {
  od -An -v -t d2 -w2 "$1" | awk '
    $1 != 0 { if (!run) { run = 1; length_ = 0; changes = 0; last = $1 } ++length_; if (($1 > 0) != (last > 0)) ++changes; last = $1; next }
    run { print length_, changes; run = 0 }
    END { if (run) print length_, changes }'
}
terminal_tones=$(tones "$WORK/terminal.pcm")
window_tones=$(tones "$WORK/window.pcm")
expected=$(printf '8820 220\n8820 220\n8820 220')  # 200 ms at 44100 a second; 550 Hz: 110 periods, 220 edges
[ "$terminal_tones" = "$expected" ] || fail "the terminal's beeps: $(echo $terminal_tones)"
[ "$window_tones" = "$terminal_tones" ] || fail "the window's beeps: $(echo $window_tones), the terminal's: $(echo $terminal_tones)"
echo PASS
