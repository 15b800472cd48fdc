# The main menu in an 80 x 25 terminal, cell for cell and in its colours.
source "$(dirname "$0")/E2eCommon.bash" "$@"
make_samples
start_veltor 80 25
wait_for_menu

right() { printf '%-34s%s' "$1" "$2"; }
expected_rows=(
  [3]="$(printf -- '-%.0s' $(seq 76))"
  [4]="**(H)ide Input with Current Pattern/Display on Screen/Create Hidden Output**"
  [5]=""
  [6]="$(right "FILE OPTIONS" "HIDDEN EFFECT OPTIONS")"
  [7]="$(right "(C)hange File Settings" "(Z)-Scale Multiplier")"
  [8]="$(right "(D)isplay File on Screen" "(R)epeat Scale")"
  [9]="$(right "(I)nfo about File" "(S)ymmetry")"
  [10]="$(right "(G)enerate Standard Files" "(T)ype Hide")"
  [11]=""
  [12]="(Q)uit"
  [13]=""
  [14]="   *When an Image has finished being generated (at the beep)*"
  [15]="    (0..8) For Randomized Palette-# indicates degree of randomness"
  [16]="$(right "    (M) For Color Map Palette" "(O) For Original File Palette")"
  [17]=""
  [18]="CURRENT SETTINGS"
  [19]="$(right "Input: TORUS.BMP" "Z-Scale Multiplier: 1.000")"
  [20]="$(right "Pattern: PT1.BMP" "Repeat Scale: 100")"
  [21]="$(right "Output: HIDDEN.BMP" "Symmetry: SYMM")"
  [22]="$(right "Color Map: KOR1.MAP" "Type Hide: NORMAL")"
  [23]=""
  [24]="See the file VELTOR.DOC for more information"
  [25]=""
)
for number in "${!expected_rows[@]}"; do expect_row "$number" "${expected_rows[$number]}"; done
[ -n "$(row 1)" ] && [ -n "$(row 2)" ] || fail "the title block is not on rows 1 and 2"

# Colours: title light blue (94), the H light cyan (96), values yellow (93), the rest white (97).
E=$'\e'
row_colors 1 | grep -q "^$E\[94m" || fail "row 1 is not light blue: $(row_colors 1 | cat -v)"
row_colors 4 | grep -qF "**(${E}[96mH${E}[97m)ide" || fail "the H of row 4 is not light cyan: $(row_colors 4 | cat -v)"
row_colors 20 | grep -qF "${E}[97mRepeat" || fail "the label of row 20 is not white: $(row_colors 20 | cat -v)"
row_colors 20 | grep -qF "${E}[93m100" || fail "the repeat scale is not yellow: $(row_colors 20 | cat -v)"
row_colors 19 | grep -qF "${E}[93mTORUS.BMP" || fail "the input name is not yellow: $(row_colors 19 | cat -v)"

cursor=$(tm display-message -p -t "$PANE" '#{cursor_x},#{cursor_y}')
[ "$cursor" = "0,24" ] || fail "the cursor is at $cursor, expected column 1 of row 25"

quit_at_menu
echo PASS
