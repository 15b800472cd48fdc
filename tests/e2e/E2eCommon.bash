# Shared by the end-to-end scripts: the real veltor in a private tmux server,
# its screen read back through capture-pane. Every wait polls with a deadline;
# the server and the work folder go away however the script ends.
#
# Usage from a script: source "$(dirname "$0")/E2eCommon.bash" "$@"

set -u
VELTOR=$(realpath "$1")
SAMPLES=$(realpath "$2")
unset TMUX
WORK=$(mktemp -d /tmp/veltor-e2e-XXXXXX)
# A fresh server for every session: a new server on the socket of one being
# killed can meet it still exiting.
SOCKET_BASE=veltor-e2e-$$
SESSIONS=0
SOCKET=$SOCKET_BASE-0
PANE=e2e
WAIT_SECONDS=15

tm() { timeout 10 tmux -L "$SOCKET" -f /dev/null "$@" </dev/null; }

cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$SOCKET_BASE"-*  # the servers leave their sockets behind
  rm -rf "$WORK"
}
trap cleanup EXIT

screen() { tm capture-pane -p -t "$PANE"; }
screen_colors() { tm capture-pane -p -e -t "$PANE"; }
row() { screen | sed -n "${1}p"; }
row_colors() { screen_colors | sed -n "${1}p"; }

fail() {
  echo "FAIL: $*"
  echo "--- screen ---"
  screen 2>/dev/null
  [ -f "$WORK/stderr" ] && { echo "--- stderr ---"; cat "$WORK/stderr"; }
  exit 1
}

make_samples() { "$SAMPLES" "$WORK" >/dev/null || fail "veltor-samples failed"; }

# Starts veltor in a window of the given size, after the shell commands given
# third, if any. After it ends, the pane records its exit code and the
# terminal's modes, then shows a marker line and stays.
start_veltor() {
  local columns=${1:-100} rows=${2:-30} before=${3:-}
  SESSIONS=$((SESSIONS + 1))
  SOCKET=$SOCKET_BASE-$SESSIONS
  tm new-session -d -s "$PANE" -x "$columns" -y "$rows" -c "$WORK" \
    "$before TERM=xterm-256color COLORTERM= '$VELTOR' 2>'$WORK/stderr'; echo \$? >'$WORK/exit.tmp'; stty -a >'$WORK/stty'; mv '$WORK/exit.tmp' '$WORK/exit'; echo AFTER-VELTOR; sleep 600" ||
    fail "tmux did not start"
}

# Polls until what a reader prints (the screen unless another is named) holds the
# text (fixed string), or fails.
wait_for() {
  local text=$1 reader=${2:-screen} deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    $reader | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  [ "$reader" = screen ] || fail "the $reader never showed: $text (it is: $($reader))"
  fail "the screen never showed: $text"
}

# The pane's title as the program set it, polled like the screen.
title() { tm display-message -p -t "$PANE" '#{pane_title}'; }
wait_for_title() { wait_for "$1" title; }

wait_for_exit() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$WORK/exit" ] && { EXIT_CODE=$(cat "$WORK/exit"); return 0; }
    sleep 0.1
  done
  fail "veltor did not end"
}

wait_for_menu() { wait_for "See the file VELTOR.DOC for more information"; }

# Cells of the screen that hold a block symbol, as chafa draws a picture.
symbol_cells() { screen | grep -o '[▀▁▂▃▄▅▆▇█▉▊▋▌▍▎▏▐▔▕▖▗▘▙▚▛▜▝▞▟]' | wc -l; }

# Polls until most cells of the picture's part of the window show it (at 80 x 24,
# 21 rows of 56 under the rows kept for the keys and a notice), or fails.
wait_for_picture() {
  local deadline=$((SECONDS + WAIT_SECONDS)) symbols
  while :; do
    symbols=$(symbol_cells)
    [ "$symbols" -gt 1000 ] && return 0
    [ $SECONDS -lt $deadline ] || fail "only $symbols symbol cells"
    sleep 0.1
  done
}

keys() { tm send-keys -t "$PANE" "$@"; }
type_text() { tm send-keys -t "$PANE" -l "$1"; }

# D, the chooser's key for one file (i, p or o), mode 2, and the picture on screen.
show_picture() {
  keys d
  wait_for "Select a file:"
  keys "$1"
  wait_for "Which Video Mode would you like to use?"
  wait_for "Current Picture Size: 640x480x256"
  type_text 2
  keys Enter
  wait_for_picture
}

# G, the chooser's key for one generator (i, p or c), then mode 2.
generate_in_mode_2() {
  keys g
  wait_for "Select a file:"
  keys "$1"
  wait_for "Which Video Mode would you like to use?"
  type_text 2
  keys Enter
}

# H in mode 2 on a 640 x 480 depth map, the pattern's palette with O, any key,
# and the menu again.
hide_with_pattern_palette() {
  keys h
  wait_for "Current Picture Size: 640x480x256"
  type_text 2
  keys Enter
  wait_for_picture
  keys o
  keys x
  wait_for_menu
}

# The terminal's modes as the program found them: echo, canonical input, signals.
expect_terminal_restored() {
  [ -f "$WORK/stty" ] || fail "no stty record"
  for mode in echo icanon isig; do
    grep -qE "(^| )$mode( |;|$)" "$WORK/stty" || fail "the terminal was left with -$mode: $(cat "$WORK/stty")"
  done
}

expect_exit() {
  wait_for_exit
  [ "$EXIT_CODE" = "$1" ] || fail "exit code $EXIT_CODE, expected $1"
}

expect_row() {
  local number=$1 expected=$2 actual
  actual=$(row "$number")
  [ "$actual" = "$expected" ] || fail "row $number is '$actual', expected '$expected'"
}

# Ends veltor with Ctrl-C (how = ctrl-c) or the named signal.
stop_veltor() {
  local how=$1 pid
  if [ "$how" = ctrl-c ]; then
    keys C-c
    return
  fi
  pid=$(veltor_pid)
  [ -n "$pid" ] || fail "no veltor process"
  kill -s "$how" "$pid"
}

# Q at the menu: the program ends with 0 and gives the terminal back as it was.
quit_at_menu() {
  keys q
  expect_exit 0
  expect_terminal_restored
}

# Closes one run's tmux server and records, so a script can start the next.
end_session() {
  tm kill-server
  rm -f "$WORK/exit" "$WORK/stty"
}

# The process id of veltor: the pane's shell's child.
veltor_pid() {
  local shell_pid
  shell_pid=$(tm display-message -p -t "$PANE" '#{pane_pid}')
  pgrep -P "$shell_pid" -x veltor | head -n 1
}
