# Shared by the window's end-to-end scripts: veltor-window on a private Xvfb
# display, keys sent with xdotool, the window read back with ImageMagick's import
# and read-window-screen. Every wait polls with a deadline; the display, the
# program and the work folder go away however the script ends.
#
# Usage from a script: source "$(dirname "$0")/WindowE2e.bash" "$@"
#   arguments: veltor-window veltor veltor-samples read-window-screen

set -u
WINDOW=$(realpath "$1")
VELTOR=$(realpath "$2")
SAMPLES=$(realpath "$3")
READER=$(realpath "$4")
WORK=$(mktemp -d /tmp/veltor-window-e2e-XXXXXX)
WAIT_SECONDS=20
WINDOW_PID=""
# The first window: the 640 x 400 text screen twice in a 1600 x 1200 desktop.
TEXT_SCALE=2 TEXT_LEFT=0 TEXT_TOP=0

cleanup() { end_x_session "$WINDOW_PID"; }
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$WORK/screen.txt" ] && { echo "--- last screen read ---"; sed -n '1,25p' "$WORK/screen.txt"; }
  [ -f "$WORK/stderr" ] && { echo "--- stderr ---"; cat "$WORK/stderr"; }
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../../e2e/Xvfb.bash"

make_samples() { "$SAMPLES" "$WORK" >/dev/null || fail "veltor-samples failed"; }

start_display() { start_xvfb; }

# Starts veltor-window in the work folder; its exit code goes to $WORK/exit.
start_window() {
  (
    cd "$WORK" || exit
    SDL_AUDIODRIVER="${AUDIO_DRIVER:-dummy}" SDL_DISKAUDIOFILE="$WORK/window.raw" "$WINDOW" 2>"$WORK/stderr" &
    echo $! >"$WORK/pid"
    wait $!
    echo $? >"$WORK/exit.tmp"
    mv "$WORK/exit.tmp" "$WORK/exit"
  ) &
  local deadline=$((SECONDS + WAIT_SECONDS))
  WID=""
  while [ -z "$WID" ]; do
    [ $SECONDS -lt $deadline ] || fail "no window appeared"
    [ -f "$WORK/exit" ] && fail "veltor-window ended at once with $(cat "$WORK/exit")"
    sleep 0.1
    WID=$(xdotool search --name '^veltor$' 2>/dev/null | head -n 1)
  done
  WINDOW_PID=$(cat "$WORK/pid")
  xdotool windowfocus --sync "$WID" || fail "the window took no focus"
}

# The window as it shows now, as a binary PPM.
shot() { import -window "$WID" -depth 8 "ppm:$WORK/$1.ppm" 2>/dev/null; }

# The text screen read out of a new shot into $WORK/screen.txt (text, "--", colours).
read_screen() {
  shot screen && "$READER" "$WORK/screen.ppm" $TEXT_SCALE $TEXT_LEFT $TEXT_TOP >"$WORK/screen.txt"
}
screen_text() { sed -n '1,25p' "$WORK/screen.txt"; }
# The ink of one cell, column and row counted from 1: RRGGBB, or - for none.
cell_color() { sed -n "$((26 + $2))p" "$WORK/screen.txt" | cut -d' ' -f"$1"; }

# The status line, the window's bottom 16 pixels, read as text of up to 160
# cells (in two halves of 80, which the reader takes as the top row of a screen).
read_status() {
  shot status || return 1
  local height half line text=""
  height=$(identify -format '%h' "$WORK/status.ppm") || return 1
  for half in 0 640; do
    convert "$WORK/status.ppm" -crop "640x16+$half+$((height - 16))" +repage -background black -extent 640x400 \
      "ppm:$WORK/status-half.ppm" || return 1
    line=$("$READER" "$WORK/status-half.ppm" 1 0 0 | sed -n 1p) || return 1
    text+=$(printf '%-80s' "$line")
  done
  echo "$text" | sed 's/ *$//' >"$WORK/status.txt"
}

# Polls until the status line holds the text (fixed string), or fails.
wait_for_status() {
  local text=$1 deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    read_status && grep -qF -- "$text" "$WORK/status.txt" && return 0
    sleep 0.2
  done
  fail "the status line never showed: $text (it shows: $(cat "$WORK/status.txt" 2>/dev/null))"
}

# Polls until the window's title holds the text (fixed string), or fails.
wait_for_title() {
  local text=$1 deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    xdotool getwindowname "$WID" 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.2
  done
  fail "the title never showed: $text (it is: $(xdotool getwindowname "$WID" 2>/dev/null))"
}

# Polls until the window's text screen holds the text (fixed string), or fails.
wait_for() {
  local text=$1 deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    read_screen && screen_text | grep -qF -- "$text" && return 0
    sleep 0.2
  done
  fail "the window never showed: $text"
}

# Polls until the window shows exactly the text screen given (25 lines), or fails.
wait_for_screen() {
  local expected=$1 deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    read_screen && [ "$(screen_text)" = "$expected" ] && return 0
    sleep 0.2
  done
  diff <(echo "$expected") <(screen_text)
  fail "the window's text screen is not the expected one"
}

# Polls until the window shows no text screen any more: a picture fills the middle.
wait_for_picture() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    shot picture
    # The middle of the picture is not black once the drawing has reached it.
    [ "$(convert "$WORK/picture.ppm" -crop 64x64+608+368 +repage -format '%k' info: 2>/dev/null)" -gt 8 ] && return 0
    sleep 0.2
  done
  fail "no picture appeared"
}

# Keys go through the X server to the window, which holds the focus.
keys() { xdotool key --delay 30 "$@"; }
type_text() { xdotool type --delay 30 "$1"; }

wait_for_exit() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while [ $SECONDS -lt $deadline ]; do
    [ -f "$WORK/exit" ] && { EXIT_CODE=$(cat "$WORK/exit"); WINDOW_PID=""; return 0; }
    sleep 0.1
  done
  fail "veltor-window did not end"
}

expect_exit() {
  wait_for_exit
  [ "$EXIT_CODE" = "$1" ] || fail "exit code $EXIT_CODE, expected $1"
}

# The text screen that the scripted binary ends on after these keys (bytes).
headless_screen() { (cd "$WORK" && printf '%b' "$1" | "$VELTOR" 2>/dev/null); }
