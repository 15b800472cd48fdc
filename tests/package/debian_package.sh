# cpack makes the Debian package of a build: the files and links it holds, its
# control fields, and no error or warning from lintian.
#   debian_package.sh BUILD_DIR VERSION
set -u
BUILD=$(realpath "$1")
VERSION=$2
WORK=$(mktemp -d /tmp/veltor-package-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK" >"$WORK/cpack.log" 2>&1 || fail "cpack: $(cat "$WORK/cpack.log")"
package="$WORK/veltor_${VERSION}_amd64.deb"
[ -f "$package" ] || fail "no $package: $(ls "$WORK")"

listed=$(dpkg-deb -c "$package" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' | grep -v '/$' | sort)
expected="./usr/bin/veltor
./usr/bin/veltor-depthmap
./usr/bin/veltor-desktop
./usr/bin/veltor-window
./usr/share/applications/veltor-window.desktop
./usr/share/doc/veltor/changelog.gz
./usr/share/doc/veltor/copyright
./usr/share/lintian/overrides/veltor
./usr/share/man/man1/veltor-depthmap.1.gz
./usr/share/man/man1/veltor-desktop.1.gz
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
for library in libc6 libstdc++6 libsdl2-2.0-0 libchafa0; do
  case ", $(field Depends)," in *", $library "*) ;; *) fail "Depends lacks $library: $(field Depends)" ;; esac
done
twice=$(field Depends | tr ',' '\n' | awk '{ print $1 }' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once: $(field Depends)"

# veltor-depthmap decodes pictures itself: nothing else is wanted beside the libraries.
[ -z "$(field Recommends)" ] || fail "Recommends: $(field Recommends)"
[ "$(field Section) $(field Priority)" = "graphics optional" ] || fail "section and priority: $(field Section) $(field Priority)"

mkdir "$WORK/root"
dpkg-deb -x "$package" "$WORK/root"
for program in veltor veltor-window veltor-depthmap; do
  readelf -S "$WORK/root/usr/bin/$program" | grep -qE '\.(symtab|debug_info|comment) ' && fail "$program is not stripped"
done
top=$(zcat "$WORK/root/usr/share/doc/veltor/changelog.gz" | head -1)
case "$top" in "veltor ($VERSION) "*) ;; *) fail "the changelog's latest entry is not $VERSION: $top" ;; esac
"$WORK/root/usr/bin/veltor" --version | grep -qx "veltor $VERSION" || fail "veltor --version"

lintian --fail-on error,warning "$package" >"$WORK/lintian.log" 2>&1 || fail "lintian: $(cat "$WORK/lintian.log")"
echo PASS
