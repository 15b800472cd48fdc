# What a script is told: each case runs one program in a fresh folder of the
# start-up files, keys on standard input, and must end with its code, its lines
# on standard error, and the files it was to write (and no others).
#   told_in_scripts.sh VELTOR VELTOR-WINDOW VELTOR-DESKTOP VELTOR-SAMPLES
set -u
VELTOR=$(realpath "$1")
WINDOW=$(realpath "$2")
DESKTOP=$(realpath "$3")
SAMPLES=$(realpath "$4")
WORK=$(mktemp -d /tmp/veltor-told-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $case_name: $*"; failures=$((failures + 1)); }

# The palette block of a BMP (1024 bytes from offset 54) as one line of hex.
palette_hex() { od -An -v -tx1 -j54 -N1024 "$1" | tr -d ' \n'; }
all_black=$(printf '%02048d' 0)

# name | program | arguments | keys | where standard output goes | code | standard
# error: a line it must hold exactly, or "usage" for the usage's two lines | files
# the folder must gain, or "-" for none
while IFS='|' read -r case_name program arguments keys out code told written; do
  folder="$WORK/$case_name"
  mkdir -p "$folder/home"
  "$SAMPLES" "$folder" >/dev/null || { fail "veltor-samples failed"; continue; }
  before=$(ls "$folder")
  case $program in
    veltor) command=("$VELTOR") ;;
    window) command=(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$WINDOW") ;;
    desktop) command=(env HOME="$folder/home" sh "$DESKTOP") ;;
  esac
  # shellcheck disable=SC2086  # the arguments of a case are split on purpose
  (cd "$folder" && printf "$keys" | timeout 60 "${command[@]}" $arguments >"${out/#out/$folder/out}" 2>"$folder/err")
  actual=$?
  [ "$actual" = "$code" ] || fail "exit code $actual, expected $code; standard error: $(cat "$folder/err")"
  case $told in
    usage)
      grep -qxF "usage: $(basename "${command[-1]}") [--help | --version]" "$folder/err" ||
        fail "no usage on standard error: $(cat "$folder/err")"
      head -n1 "$folder/err" | grep -qF "unknown argument \"${arguments%% *}\"" ||
        fail "the argument is not named: $(cat "$folder/err")"
      [ ! -s "$folder/out" ] || fail "something started: $(head -c 300 "$folder/out")" ;;
    *)
      [ "$(cat "$folder/err")" = "$told" ] || fail "standard error: '$(cat "$folder/err")', expected '$told'" ;;
  esac
  gained=$(comm -13 <(echo "$before") <(ls "$folder" | grep -vx 'out\|err'))
  [ "$gained" = "${written/#-/}" ] || fail "the folder gained '$gained', expected '${written/#-/}'"
  [ -z "$(ls -A "$folder/home")" ] || fail "the home folder gained $(ls -A "$folder/home")"
  if [ "$written" = HIDDEN.BMP ] && [ "$(palette_hex "$folder/HIDDEN.BMP")" != "$all_black" ]; then
    fail "HIDDEN.BMP's palette is not all black"
  fi
done <<'EOF'
black|veltor||H2\rxQ|out|0|veltor: HIDDEN.BMP written with an all-black palette: press O or 0-8 at the beep|HIDDEN.BMP
full|veltor||q|/dev/full|4|veltor: the final screen could not be written to standard output: No space left on device|-
bogus|veltor|--bogus|H2\rOxQ|out|64|usage|-
short-help|veltor|-h|H2\rOxQ|out|64|usage|-
short-version|veltor|-V|H2\rOxQ|out|64|usage|-
picture|veltor|MINE.BMP|H2\rOxQ|out|64|usage|-
help-beside|veltor|MINE.BMP --help|H2\rOxQ|out|64|usage|-
window|window|--bogus||out|64|usage|-
desktop|desktop|--bogus||out|64|usage|-
EOF
# An argument is named as typed, blanks and all, but no control byte of it
# reaches the terminal (an escape there would act on the screen).
case_name=named
"$VELTOR" $'MY PICTURE\e[2J.BMP' </dev/null >/dev/null 2>"$WORK/named.err"
[ "$(head -n1 "$WORK/named.err")" = 'veltor: unknown argument "MY PICTURE?[2J.BMP"' ] ||
  fail "the argument is named as: $(head -n1 "$WORK/named.err" | cat -v)"

[ $failures = 0 ] || exit 1
echo PASS
