# The hint line and the terminal's title name the palette the next key writes:
# after G, I (the torus) the working palette is VELTOR.BMP's, and H's palette keys
# say so; a picture in symbols says why on its last row; after Ctrl-C no hint is left,
# and the title is the one the pane had before (tmux reads the kitty query as a title).
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
palette="palette: VELTOR.BMP's random palette"
own_title=the-shell-s-own-title

for size in "100 30" "80 25"; do
  start_veltor $size "printf '\\033]2;$own_title\\007';"
  wait_for_menu
  wait_for_title veltor
  generate_in_mode_2 i
  keys t
  keys x  # the key after the beep
  wait_for_menu
  keys h
  wait_for "Which Video Mode would you like to use?"
  type_text 2
  keys Enter
  wait_for_picture
  wait_for_title "veltor - $palette  0-8 random palette"
  wait_for "no pixel graphics here"
  wait_for "VELTOR.BMP's"  # under the picture, in every terminal
  keys C-c
  expect_exit 130
  screen | grep -qE "palette|0-8" && fail "a hint stayed after Ctrl-C"
  title | grep -qF "palette" && fail "the title still holds the hint after Ctrl-C: $(title)"
  [ "$(title)" = "$own_title" ] || fail "the title after the end is '$(title)', not the pane's own"
  end_session
done
echo PASS
