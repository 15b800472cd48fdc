# cpack makes the Debian package of a build: the files and links it holds, its
# control fields, and no error or warning from lintian.
#   debian_package.sh BUILD_DIR VERSION
set -u
BUILD=$(realpath "$1")
VERSION=$2
WORK=$(mktemp -d /tmp/veltor-package-XXXXXX)
SOCKET=veltor-package-$$
trap 'tmux -L "$SOCKET" kill-server 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 || fail "cpack: $(cat "$WORK/cpack.log")"
package="$WORK/veltor_${VERSION}_amd64.deb"
[ -f "$package" ] || fail "no $package: $(ls "$WORK")"

listed=$(dpkg-deb -c "$package" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | grep -v '/$' | sort)
expected="./usr/bin/veltor
./usr/bin/veltor-depthmap
./usr/bin/veltor-desktop
./usr/bin/veltor-hide
./usr/bin/veltor-window
./usr/share/applications/veltor-window.desktop
./usr/share/doc/veltor/changelog.gz
./usr/share/doc/veltor/copyright
./usr/share/lintian/overrides/veltor
./usr/share/man/man1/veltor-depthmap.1.gz
./usr/share/man/man1/veltor-desktop.1.gz
./usr/share/man/man1/veltor-hide.1.gz
./usr/share/man/man1/veltor-window.1.gz -> veltor.1.gz
./usr/share/man/man1/veltor.1.gz
./usr/share/pixmaps/veltor.xpm
./usr/share/veltor/KOR1.MAP
./usr/share/veltor/PT1.BMP
./usr/share/veltor/TORUS.BMP
./usr/share/veltor/VELTOR.DOC"
[ "$listed" = "$expected" ] || fail "the package holds:
$listed
$(diff <(echo "$expected") <(echo "$listed"))"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package) $(field Version) $(field Architecture)" = "veltor $VERSION amd64" ] ||
  fail "control: $(field Package) $(field Version) $(field Architecture)"
for library in libc6 libstdc++6 libsdl2-2.0-0 libchafa0 libpng16-16 libgif7; do
  case ", $(field Depends)," in *", $library "*) ;; *) fail "Depends lacks $library: $(field Depends)" ;; esac
done
twice=$(field Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once: $(field Depends)"

# veltor-depthmap decodes pictures itself: nothing else is wanted beside the libraries.
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
[ "$(field Section) $(field Priority)" = "graphics optional" ] || fail "section and priority: $(field Section) $(field Priority)"

mkdir "$WORK/root"
dpkg-deb -x "$package" "$WORK/root"
for program in veltor veltor-window veltor-depthmap veltor-hide; do
  readelf -S "$WORK/root/usr/bin/$program" | grep -qE '\.(symtab|debug_info|comment) ' && fail "$program is not stripped"
done
# The libraries veltor loads at run time (libchafa at start, SDL at the first beep)
# are loaded by the SONAME of a library that a package in Depends installs: a
# name only a development package installs (libchafa.so) is missing on a user's
# machine, where every test here would still find it.
sonames=$(for package in $(field Depends | tr ',' '\n' | awk '{ print $1 }'); do
  dpkg -L "$package" 2>/dev/null | grep -E '\.so(\.[0-9]+)*$' | while read -r library; do
    [ -f "$library" ] && objdump -p "$library" | awk '$1 == "SONAME" { print $2 }'
  done
done | sort -u)
program="$WORK/root/usr/bin/veltor"
mkdir "$WORK/folder"
cp "$WORK/root/usr/share/veltor/"* "$WORK/folder/"
tm() { timeout 10 tmux -L "$SOCKET" -f /dev/null "$@" </dev/null; }
tm new-session -d -x 100 -y 30 -c "$WORK/folder" \
  "LD_DEBUG=files LD_DEBUG_OUTPUT='$WORK/ld' SDL_AUDIODRIVER=dummy TERM=xterm-256color '$program'; touch '$WORK/ended'; sleep 60" ||
  fail "tmux did not start"
loaded() { cat "$WORK"/ld.* 2>/dev/null | grep -F "dynamically loaded by $program " | sed 's/.*file=\([^ ]*\) .*/\1/' | sort -u; }
until_seen() {  # what the command prints holds the text, within 20 seconds
  local deadline=$((SECONDS + 20))
  until "${@:2}" | grep -qF -- "$1"; do [ $SECONDS -lt $deadline ] || fail "never seen: $1 (seen: $("${@:2}"))"; sleep 0.1; done
}
until_seen "See the file VELTOR.DOC" tm capture-pane -p
tm send-keys d i 0 Enter  # TORUS.BMP in mode 0, then the beep
until_seen libSDL2 loaded
tm send-keys x q
until_seen ended ls "$WORK"
until_seen libchafa loaded
for name in $(loaded); do
  grep -qxF "$name" <<<"$sonames" || fail "veltor loads $name, which no library of Depends is named: $(echo $sonames)"
done

top=$(zcat "$WORK/root/usr/share/doc/veltor/changelog.gz" | head -1)
case "$top" in "veltor ($VERSION) "*) ;; *) fail "the changelog's latest entry is not $VERSION: $top" ;; esac
"$WORK/root/usr/bin/veltor" --version | grep -qx "veltor $VERSION" || fail "veltor --version"

lintian --fail-on error,warning "$package" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
echo PASS
