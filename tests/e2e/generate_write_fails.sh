# A standard file that cannot be written (a folder stands in its name) ends with
# the run-time error of a failed write, the message on standard error, the
# terminal restored and nothing left beside the folder.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
mkdir "$WORK/VELTOR.BMP"
start_veltor 100 30
wait_for_menu
generate_in_mode_2 i
expect_exit 101
expect_terminal_restored
grep -q "^Runtime error 101" "$WORK/stderr" || fail "standard error: $(cat "$WORK/stderr")"
[ -d "$WORK/VELTOR.BMP" ] || fail "VELTOR.BMP is no longer the folder"
leftover=$(ls -A "$WORK" | grep -v -x -e VELTOR.BMP -e PT1.BMP -e TORUS.BMP -e KOR1.MAP -e stderr -e exit -e stty)
[ -z "$leftover" ] || fail "left in the folder: $leftover"
echo PASS
