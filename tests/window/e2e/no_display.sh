# Where no desktop is (neither X11 nor Wayland) veltor-window ends at once with 1
# and says why, instead of running on in a window nobody sees; --help and
# --version answer as veltor's do, with no window.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
cd "$WORK" || fail "no work folder"
nowhere() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR timeout 2 "$WINDOW" "$@"; }

nowhere </dev/null >"$WORK/out" 2>"$WORK/stderr"
code=$?
[ "$code" = 1 ] || fail "exit code $code with no display, not 1 within 2 seconds"
grep -qF "veltor-window: no window can be opened: there is no X11 or Wayland display" "$WORK/stderr" ||
  fail "no reason given: $(cat "$WORK/stderr")"
# Only that line: what SDL's drivers missed on their way (XDG_RUNTIME_DIR) is no cause.
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "standard error holds more than the reason: $(cat "$WORK/stderr")"
[ -s "$WORK/out" ] && fail "standard output holds: $(cat "$WORK/out")"

nowhere --help >"$WORK/out" 2>"$WORK/stderr"
code=$?
[ "$code" = 0 ] || fail "--help ended with $code"
grep -qF "usage: veltor | veltor-window" "$WORK/out" || fail "--help printed no usage: $(cat "$WORK/out")"
grep -qF "Exit codes: 0 after Q, 1 after Q when anything was refused" "$WORK/out" || fail "--help gives no exit codes"
[ -s "$WORK/stderr" ] && fail "--help wrote to standard error: $(cat "$WORK/stderr")"

[ "$(nowhere --version)" = "veltor-window $("$VELTOR" --version | cut -d' ' -f2)" ] ||
  fail "--version says '$(nowhere --version)'"
echo PASS
