# The whole road from a folder holding only the pattern: G I makes the torus
# depth map, C I takes it as the input by the prompt's default, H hides it in
# the pattern, O gives the pattern's palette. The output must be a stereogram of
# that torus: wherever the torus stands, the pattern repeats with the period
# shortened by its height, and only there.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
rm "$WORK/TORUS.BMP" "$WORK/KOR1.MAP"
start_veltor 100 30
wait_for_menu

generate_in_mode_2 i
wait_for_picture
keys t
# The file is complete before the beep and the key wait.
deadline=$((SECONDS + WAIT_SECONDS))
until [ "$(stat -c %s "$WORK/VELTOR.BMP" 2>/dev/null)" = 308278 ] && [ -z "$(ls "$WORK" | grep -v -e '^VELTOR.BMP$' -e '^PT1.BMP$' -e '^stderr$')" ]; do
  [ $SECONDS -lt $deadline ] || fail "VELTOR.BMP was not written"
  sleep 0.1
done
keys x
wait_for_menu

keys c
wait_for "Select a file:"
keys i
wait_for "(Default is VELTOR.BMP)"
keys Enter
wait_for_menu
expect_row 19 "$(printf '%-34s%s' "Input: VELTOR.BMP" "Z-Scale Multiplier: 1.000")"

hide_with_pattern_palette
quit_at_menu

[ -f "$WORK/HIDDEN.BMP" ] || fail "no HIDDEN.BMP"
size=$(identify -format '%w %h %z' "$WORK/HIDDEN.BMP" 2>&1) || fail "identify: $size"
[ "$size" = "640 480 8" ] || fail "identify says $size"

# Stored rows of both pictures, one line of 640 indexes each.
od -An -v -tu1 -w640 -j1078 "$WORK/VELTOR.BMP" >"$WORK/depth.txt"
od -An -v -tu1 -w640 -j1078 "$WORK/HIDDEN.BMP" >"$WORK/hidden.txt"
# The depth map is the torus: 0 at the centre, its top height 23 at twice a = 136 from it.
centre=$(awk 'NR == 241 { print $320, $456 }' "$WORK/depth.txt")
[ "$centre" = "0 23" ] || fail "the depth map's centre row has '$centre' where the torus should be"

# Right of the centre the chains run rightward: an output pixel at x comes again
# at x + 100 - h, h the height half a repeat (50) to its right. The pattern's fine
# random texture makes a chance match rare (1 in 256).
read -r tube tubeMatches plainMatches flat flatMatches < <(awk '
  NR == FNR { for (i = 1; i <= NF; i++) depth[FNR, i - 1] = $i; next }
  {
    for (x = 330; x < 530; x++) {
      h = depth[FNR, x + 50]
      if (h >= 5) { tube++; if ($(x + 1) == $(x + 101 - h)) tubeMatches++; if ($(x + 1) == $(x + 101)) plainMatches++ }
      if (h == 0 && depth[FNR, x + 150] == 0) { flat++; if ($(x + 1) == $(x + 101)) flatMatches++ }
    }
  }
  END { print tube + 0, tubeMatches + 0, plainMatches + 0, flat + 0, flatMatches + 0 }' "$WORK/depth.txt" "$WORK/hidden.txt")
echo "torus: $tubeMatches of $tube repeat at 100 - height, $plainMatches at 100; flat: $flatMatches of $flat at 100"
[ "$tube" -gt 20000 ] || fail "only $tube positions over the torus"
[ $((tubeMatches * 100)) -ge $((tube * 90)) ] || fail "the torus's heights do not shorten the repeat"
[ $((plainMatches * 100)) -le $((tube * 20)) ] || fail "over the torus the plain repeat still holds"
[ $((flatMatches * 100)) -ge $((flat * 90)) ] || fail "beside the torus the repeat is not the pattern's width"
echo PASS
