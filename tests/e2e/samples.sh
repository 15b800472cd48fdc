# The sample maker writes the start-up files from the generators and leaves a
# VELTOR.BMP or VELTOR.MAP of the user's in the same folder as it was.
source "$(dirname "$0")/E2eCommon.bash" "$@"
echo mine >"$WORK/VELTOR.BMP"
echo mine >"$WORK/VELTOR.MAP"
make_samples
for name in VELTOR.BMP VELTOR.MAP; do
  [ "$(cat "$WORK/$name")" = mine ] || fail "$name was replaced"
done
listing=$(ls -A "$WORK" | tr '\n' ' ')
[ "$listing" = "KOR1.MAP PT1.BMP TORUS.BMP VELTOR.BMP VELTOR.MAP " ] || fail "the folder holds: $listing"
size=$(identify -format '%w %h %z' "$WORK/TORUS.BMP" 2>&1) || fail "identify: $size"
[ "$size" = "640 480 8" ] || fail "TORUS.BMP: $size"
[ "$(grep -c $'\r$' "$WORK/KOR1.MAP")" = 256 ] || fail "KOR1.MAP is not 256 lines ended by CR LF"
echo PASS
