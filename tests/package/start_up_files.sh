# veltor started in a folder without PT1.BMP ends with run-time error 2 and names
# the folder holding the start-up files: an installation's own share/veltor
# wherever it was installed, the configured one for a program on its own.
#   start_up_files.sh BUILD_DIR CONFIGURED_SHARE_FOLDER
set -u
BUILD=$(realpath "$1")
CONFIGURED=$2
WORK=$(mktemp -d /tmp/veltor-start-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$BUILD" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || fail "install: $(cat "$WORK/install.log")"
mkdir "$WORK/alone" "$WORK/empty"
cp "$WORK/prefix/bin/veltor" "$WORK/alone/veltor"

# program | the folder it must name
cases="$WORK/prefix/bin/veltor|$WORK/prefix/share/veltor
$WORK/alone/veltor|$CONFIGURED"
while IFS='|' read -r program folder; do
  (cd "$WORK/empty" && "$program" </dev/null >"$WORK/out" 2>"$WORK/err")
  code=$?
  [ $code -eq 2 ] || fail "$program: exit $code"
  err=$(cat "$WORK/err")
  [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "$program: not one line: $err"
  case "$err" in
    "Runtime error 2: PT1.BMP: "*) ;;
    *) fail "$program: $err" ;;
  esac
  case "$err" in
    *"(in $WORK/empty)."*"the start-up files PT1.BMP, TORUS.BMP and KOR1.MAP are in $folder; copy them here.") ;;
    *) fail "$program does not name $folder: $err" ;;
  esac
  case "$err" in *scripts/run.sh*) fail "$program, installed, points to the source tree: $err" ;; esac
  [ -s "$WORK/out" ] && fail "$program printed a screen: $(cat "$WORK/out")"
  help=$("$program" --help)
  case "$help" in *"The start-up files are in"?"$folder."*) ;; *) fail "$program --help does not name $folder" ;; esac
  [ -z "$(ls -A "$WORK/empty")" ] || fail "$program left files: $(ls -A "$WORK/empty")"
done <<<"$cases"

# veltor-hide where no pattern is takes the installed one, and its manual page is installed beside it.
mkdir "$WORK/hide"
(cd "$WORK/hide" && "$WORK/prefix/bin/veltor-hide" "$WORK/prefix/share/veltor/TORUS.BMP" torus.png 2>"$WORK/err") ||
  fail "veltor-hide with the installed pattern: $(cat "$WORK/err")"
[ "$(head -c 4 "$WORK/hide/torus.png" | tail -c 3)" = PNG ] || fail "veltor-hide wrote no PNG"
[ -f "$WORK/prefix/share/man/man1/veltor-hide.1.gz" ] || fail "no veltor-hide(1)"
echo PASS
