# What `cmake --install` puts in place for the desktop: veltor-window, the menu
# entry and its icon, and the launcher that the entry starts, which makes
# ~/veltor with the start-up files and opens the window there.
source "$(dirname "$0")/WindowE2e.bash" "$@"
cmake --install "$(dirname "$VELTOR")" --prefix "$WORK/prefix" >"$WORK/install.log" 2>&1 || fail "install: $(cat "$WORK/install.log")"
entry="$WORK/prefix/share/applications/veltor-window.desktop"
[ -f "$entry" ] || fail "no desktop entry"
program=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$WORK/prefix/bin/$program" ] || fail "the entry starts '$program', which is not installed"
[ -x "$WORK/prefix/bin/veltor-window" ] || fail "veltor-window is not installed"
icon=$(sed -n 's/^Icon=//p' "$entry")
size=$(identify -format '%w %h' "$WORK/prefix/share/pixmaps/$icon.xpm" 2>&1) || fail "the icon '$icon': $size"
[ "$size" = "64 64" ] || fail "the icon is $size"

export HOME="$WORK/home"
mkdir "$HOME"
start_display
WINDOW="$WORK/prefix/bin/$program" start_window
wait_for "See the file VELTOR.DOC for more information"
for file in PT1.BMP TORUS.BMP KOR1.MAP VELTOR.DOC; do
  cmp "$HOME/veltor/$file" "$WORK/prefix/share/veltor/$file" || fail "$file was not put in ~/veltor"
done
keys q
expect_exit 0
echo PASS
