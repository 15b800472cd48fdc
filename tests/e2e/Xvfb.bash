# A private X server for the end-to-end scripts that need a display. Sourced by
# X11Common.bash and the window's WindowE2e.bash; start_xvfb needs WORK,
# WAIT_SECONDS and fail.
XVFB_PID=""

# Xvfb picks a free display number and writes it to a file; GLX is there for
# terminals drawn through OpenGL, -noreset keeps the server when a client leaves.
start_xvfb() {
  # Emptied first: a second server of the same script would else be found at once
  # under the first one's number, before the new one has written its own.
  : >"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 +extension GLX -nolisten tcp -noreset 3>"$WORK/display" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  local deadline=$((SECONDS + WAIT_SECONDS))
  until grep -q '[0-9]' "$WORK/display" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] && kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    sleep 0.1
  done
  export DISPLAY=":$(tr -dc 0-9 <"$WORK/display")"
}

# The end of a script: the program's process (if any), the X server, the work folder.
end_x_session() {
  local program_pid=$1
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
