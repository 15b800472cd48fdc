# The X server going away while veltor-window writes HIDDEN.BMP, in the drawing
# and at the palette keys after it: the program ends, the earlier HIDDEN.BMP is
# as it was, the inputs too, and nothing is left beside them.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
cp "$WORK/KOR1.MAP" "$WORK/HIDDEN.BMP"
sums() { (cd "$WORK" && md5sum PT1.BMP TORUS.BMP KOR1.MAP HIDDEN.BMP); }
# The folder's entries but the script's own records.
program_files() {
  ls -A "$WORK" | grep -v -x -e stderr -e exit -e exit.tmp -e pid -e display -e xvfb.log \
    -e screen.ppm -e screen.txt -e picture.ppm
}
BEFORE=$(sums)
LISTING=$(program_files)

# True while the window holds a file of the folder that has no name yet (or its hidden one).
writing() { ls -l "/proc/$WINDOW_PID/fd" 2>/dev/null | grep -qF -e "$WORK/#" -e "$WORK/.HIDDEN.BMP."; }

server_gone() {
  local when=$1 deadline
  rm -f "$WORK/exit"
  start_display
  start_window
  wait_for "See the file VELTOR.DOC for more information"
  keys h
  wait_for "Which Video Mode would you like to use?"
  type_text 2; keys Return
  deadline=$((SECONDS + WAIT_SECONDS))
  until writing; do
    [ $SECONDS -lt $deadline ] || fail "HIDDEN.BMP was never written"
    sleep 0.01
  done
  [ "$when" = palette ] && wait_for_picture
  writing || fail "HIDDEN.BMP was complete before the server went"
  kill -KILL "$XVFB_PID"
  XVFB_PID=""
  wait_for_exit
  [ "$EXIT_CODE" != 0 ] || fail "the program ended as if nothing had happened"
  [ "$(sums)" = "$BEFORE" ] || fail "a file changed: $(sums)"
  [ "$(program_files)" = "$LISTING" ] || fail "left in the folder: $(program_files)"
}

server_gone drawing
server_gone palette
echo PASS
