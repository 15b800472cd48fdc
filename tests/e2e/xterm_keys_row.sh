# xterm as a VT340 at 80 x 25, pictures in sixels: the keys of each question stand
# in the rows kept under the picture, read back through xterm's own print of its
# screen (bound to F12, which veltor never sees).
source "$(dirname "$0")/X11Common.bash" "$@"
command -v xterm >/dev/null || fail "xterm is missing: scripts/install-deps.sh test installs it"
start_x
start_terminal xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -b 0 -bw 0 -geometry 80x25+0+0 \
  -xrm "XTerm*printerCommand: cat >'$WORK/printed'" -xrm 'XTerm*printAttributes: 0' \
  -xrm 'XTerm*VT100.translations: #override <Key>F12: print-everything()' -e sh -c "$(veltor_command)"

# Prints the screen until it holds the text, within the deadline.
expect_printed() {
  local deadline=$((SECONDS + WAIT_SECONDS))
  while :; do
    rm -f "$WORK/printed"
    xdotool key F12
    sleep 0.2  # xterm writes the print through its printer command
    grep -qF -- "$1" "$WORK/printed" 2>/dev/null && return 0
    [ $SECONDS -lt $deadline ] || fail "the screen never held: $1 (it held: $(cat "$WORK/printed" 2>/dev/null))"
  done
}

type_keys d i 0 Return  # the depth map in mode 0, 320 x 200: sixels fit above the kept rows
expect_printed "0-8 random palette  M colour map  O file palette  other key:"
grep -qF "symbols (" "$WORK/printed" && fail "the picture is in symbols: $(cat "$WORK/printed")"
type_keys x g i 0 Return
expect_printed "T torus  S sphere  P pyramid  W waves  C columns  M message  other key:"
type_keys t
expect_printed "press any key"
type_keys x q
expect_exit 0
[ -s "$WORK/stderr" ] && fail "veltor wrote to standard error: $(cat "$WORK/stderr")"
echo PASS
