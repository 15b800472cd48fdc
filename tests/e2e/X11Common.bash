# Shared by the scripts that run veltor in a real X terminal under Xvfb and judge
# what it shows by screenshots against ImageMagick's reading of the files. Every
# wait polls with a deadline; the X server, the terminal and the work folder go
# away however the script ends.
#
# Usage from a script: source "$(dirname "$0")/X11Common.bash" "$@"

set -u
unset COLORTERM  # each terminal says for itself whether it takes 24-bit colour
VELTOR=$(realpath "$1")
SAMPLES=$(realpath "$2")
COMPARE=$(realpath "$3")
WORK=$(mktemp -d /tmp/veltor-x11-XXXXXX)
WAIT_SECONDS=30
TERMINAL_PID=

cleanup() { end_x_session "$TERMINAL_PID"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in stderr terminal.log; do
    [ -s "$WORK/$log" ] && { echo "--- $log ---"; tail -n 20 "$WORK/$log"; }
  done
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/Xvfb.bash"

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing: scripts/install-deps.sh test installs it"
done

start_x() { start_xvfb; }

# The command line that runs veltor in the work folder: its process id, exit code
# and standard error are kept in the folder. The terminal's own TERM is left as it is.
veltor_command() {
  echo "cd '$WORK' && echo \$\$ >'$WORK/pid' && '$VELTOR' 2>'$WORK/stderr'; echo \$? >'$WORK/exit'"
}

# Starts the terminal (its command line as arguments, ending in sh -c) and waits
# until veltor runs in it with its keyboard raw, the pointer over the window so that
# typed keys go there.
start_terminal() {
  "$SAMPLES" "$WORK" >/dev/null || fail "veltor-samples failed"
  "$@" >"$WORK/terminal.log" 2>&1 &
  TERMINAL_PID=$!
  local deadline=$((SECONDS + WAIT_SECONDS)) pid
  while :; do
    pid=$(cat "$WORK/pid" 2>/dev/null)
    [ -n "$pid" ] && stty -F "/proc/$pid/fd/0" -a 2>/dev/null | grep -q -- '-icanon' && break
    [ $SECONDS -lt $deadline ] || fail "veltor did not start in the terminal"
    sleep 0.1
  done
  xdotool mousemove 300 300
}

type_keys() {
  local key
  for key in "$@"; do
    case $key in
      Return) xdotool key Return ;;
      *) xdotool type "$key" ;;
    esac
    sleep 0.05  # the terminal reads X events in order; this only paces them
  done
}

# Polls until the top-left width x height of the screen holds the file's pixels
# (each channel within the given levels, one shown colour per file colour).
expect_pixels() {
  local file=$1 levels=$2 size deadline=$((SECONDS + WAIT_SECONDS)) verdict
  size=$(identify -format '%w %h' "$WORK/$file" 2>/dev/null)
  while :; do
    size=$(identify -format '%w %h' "$WORK/$file" 2>/dev/null) &&
      convert "$WORK/$file" -depth 8 "rgb:$WORK/file.rgb" 2>/dev/null &&
      import -window root "$WORK/shot.png" 2>/dev/null &&
      convert "$WORK/shot.png" -crop "${size/ /x}+0+0" +repage -depth 8 "rgb:$WORK/shot.rgb" &&
      verdict=$("$COMPARE" "$WORK/file.rgb" "$WORK/shot.rgb" $size "$levels") && {
      echo "$file: $verdict"
      return 0
    }
    [ $SECONDS -lt $deadline ] || fail "the screen never held $file: ${verdict:-no picture}"
    sleep 0.3
  done
}

expect_exit() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  until [ -f "$WORK/exit" ]; do
    [ $SECONDS -lt $deadline ] || fail "veltor did not end"
    sleep 0.1
  done
  [ "$(cat "$WORK/exit")" = "$1" ] || fail "exit code $(cat "$WORK/exit"), expected $1"
}

# The terminal closes its window once veltor's shell has ended.
wait_for_terminal_end() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while kill -0 "$TERMINAL_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the terminal did not close"
    sleep 0.1
  done
  TERMINAL_PID=
}

# D then I then O: the depth map in its own palette; then H then O makes HIDDEN.BMP,
# shown with D then O (the screen after H also holds the two markers, which the file never does).
show_start_files_exactly() {
  local levels=$1
  type_keys d i 2 Return o
  expect_pixels TORUS.BMP "$levels"
  type_keys x h 2 Return o x d o 2 Return o
  expect_pixels HIDDEN.BMP "$levels"
  type_keys x q
  expect_exit 0
  [ -s "$WORK/stderr" ] && fail "veltor wrote to standard error"
}
