# The start-up files renamed in cmake/StartUpFiles.cmake alone: a build of the
# renamed tree makes and installs the files under the new names, and the program,
# its help, the desktop's launcher and the page all name and take the new ones.
#   start_up_names.sh SOURCE_DIR
set -u
SOURCE=$(realpath "$1")
WORK=$(mktemp -d /tmp/veltor-names-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$WORK/tree" "$WORK/empty" "$WORK/home"
tar -C "$SOURCE" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -C "$WORK/tree" -xf - ||
  fail "could not copy $SOURCE"
list="$WORK/tree/cmake/StartUpFiles.cmake"
sed -i 's/\bPT1\.BMP\b/PTWO.BMP/; s/\bTORUS\.BMP\b/BALL.BMP/; s/\bKOR1\.MAP\b/KOR2.MAP/; s/\bVELTOR\.DOC\b/MANUAL.DOC/' "$list"
for name in PTWO.BMP BALL.BMP KOR2.MAP MANUAL.DOC; do grep -q "$name" "$list" || fail "$name not in the list"; done

build="$WORK/tree/build"
{ cmake -S "$WORK/tree" -B "$build" -DVELTOR_TESTS=OFF -DVELTOR_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$WORK/prefix" &&
  cmake --build "$build" -j4 && cmake --install "$build"; } >"$WORK/build.log" 2>&1 || fail "build: $(tail -20 "$WORK/build.log")"

named="BALL.BMP KOR2.MAP MANUAL.DOC PTWO.BMP"
[ "$(ls "$build/work" | tr '\n' ' ')" = "$named " ] || fail "the build made: $(ls "$build/work")"
[ "$(ls "$WORK/prefix/share/veltor" | tr '\n' ' ')" = "$named " ] || fail "installed: $(ls "$WORK/prefix/share/veltor")"
grep -q "usr/share/veltor/MANUAL.DOC" "$WORK/prefix/share/lintian/overrides/veltor" || fail "the lintian override names another manual"

# The program's defaults and its menu.
screen=$(cd "$build/work" && printf q | ../veltor) || fail "the scripted run in the work folder failed"
for line in "Input: BALL.BMP" "Pattern: PTWO.BMP" "Color Map: KOR2.MAP" "See the file MANUAL.DOC for more information"; do
  case "$screen" in *"$line"*) ;; *) fail "the menu does not show $line: $screen" ;; esac
done
err=$(cd "$WORK/empty" && "$build/veltor" </dev/null 2>&1 >/dev/null)
case "$err" in
  "Runtime error 2: PTWO.BMP: "*"the start-up files PTWO.BMP, BALL.BMP and KOR2.MAP are in "*) ;;
  *) fail "a folder without the start-up files: $err" ;;
esac
help=$("$build/veltor" --help)
for words in "the pattern PTWO.BMP must" "the depth map BALL.BMP, the colour map KOR2.MAP" "and MANUAL.DOC in the folder"; do
  case "$help" in *"$words"*) ;; *) fail "--help does not say $words: $help" ;; esac
done

# The launcher copies the new names into the user's folder, then starts the window (here a stand-in).
printf '#!/bin/sh\nexit 0\n' >"$WORK/prefix/bin/veltor-window"
HOME="$WORK/home" "$WORK/prefix/bin/veltor-desktop" || fail "the launcher failed"
[ "$(ls "$WORK/home/veltor" | tr '\n' ' ')" = "$named " ] || fail "the launcher copied: $(ls "$WORK/home/veltor")"

for old in PT1.BMP TORUS.BMP KOR1.MAP VELTOR.DOC; do
  case "$screen$err$help$(cat "$WORK/prefix/bin/veltor-desktop")" in *"$old"*) fail "$old is still named" ;; esac
done

# The page's folder script takes the names the page's build lists.
if command -v emcmake >/dev/null; then
  NODE_PATH=/usr/share/nodejs emcmake cmake -S "$WORK/tree" -B "$WORK/tree/build-web" >"$WORK/web.log" 2>&1 ||
    fail "the page's configuration: $(tail -20 "$WORK/web.log")"
  listed=$(cat "$WORK/tree/build-web/src/frontends/web/files.json")
  [ "$listed" = '["PTWO.BMP", "BALL.BMP", "KOR2.MAP", "MANUAL.DOC"]' ] || fail "the page lists $listed"
fi
echo PASS
