# A libchafa.so.0 lacking one of the calls the terminal uses (built by the tests,
# each of its calls ending the program) is taken as no libchafa at all: veltor
# starts, shows the menu, says the picture cannot be shown in symbols, and goes on.
source "$(dirname "$0")/E2eCommon.bash" "$@"
INCOMPLETE=$(dirname "$VELTOR")/incomplete-chafa
[ -f "$INCOMPLETE/libchafa.so.0" ] || fail "no incomplete libchafa.so.0 in $INCOMPLETE"
make_samples
start_veltor 80 25 "LD_LIBRARY_PATH='$INCOMPLETE'"
wait_for_menu
keys d
wait_for "Select a file:"
keys i
wait_for "Which Video Mode would you like to use?"
type_text 2
keys Enter
wait_for "no picture (libchafa.so.0 missing or incomplete); pixels: veltor-window, kitty"
[ "$(symbol_cells)" -eq 0 ] || fail "symbols drawn without libchafa"
keys x
wait_for_menu
quit_at_menu
[ -s "$WORK/stderr" ] && fail "standard error: $(cat "$WORK/stderr")"
echo PASS
