# Debian's xterm with its default colours (black text on white): the menu is drawn
# on the PC's black, so its white, light blue, light cyan and yellow texts all show.
source "$(dirname "$0")/X11Common.bash" "$@"
command -v xterm >/dev/null || fail "xterm is missing: scripts/install-deps.sh test installs it"
start_x
start_terminal xterm -b 0 -bw 0 -geometry 100x30+0+0 -e sh -c "$(veltor_command)"

# Pixels of each colour in the 80 x 25 cells (xterm's default font has 6 x 13 pixel cells).
colour_count() { grep -F " $1 " "$WORK/histogram" | awk -F: '{ sum += $1 } END { print sum + 0 }'; }
deadline=$((SECONDS + WAIT_SECONDS))
while :; do
  import -window root "$WORK/menu.png" 2>/dev/null &&
    convert "$WORK/menu.png" -crop 480x325+0+0 +repage -depth 8 -format %c histogram:info:- >"$WORK/histogram"
  black=$(colour_count '#000000') white=$(colour_count '#FFFFFF')
  blue=$(colour_count '#5C5CFF') cyan=$(colour_count '#00FFFF') yellow=$(colour_count '#FFFF00')
  # The black of the cells is most of the picture, and every text colour shows on it.
  [ "$black" -gt 120000 ] && [ "$white" -gt 1000 ] && [ "$blue" -gt 100 ] && [ "$cyan" -gt 10 ] && [ "$yellow" -gt 100 ] && break
  [ $SECONDS -lt $deadline ] || fail "of 156000 pixels: black $black, white $white, light blue $blue, light cyan $cyan, yellow $yellow"
  sleep 0.3
done
echo "black $black, white $white, light blue $blue, light cyan $cyan, yellow $yellow"
type_keys q
expect_exit 0
echo PASS
