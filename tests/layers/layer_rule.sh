# The layer rule in the ordinary build (tests off, as scripts/run.sh builds): a
# planted upward include fails it as a planted upward call does, and so does a
# wrong entry in the libraries' list or in ARCHITECTURE's table of layers. Each
# fault is planted in a copy of the tree, alone, and the build passes again once
# it is taken out.
#   layer_rule.sh SOURCE_DIR
set -u
SOURCE=$(realpath "$1")
WORK=$(mktemp -d /tmp/veltor-layers-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

tree="$WORK/tree"
mkdir "$tree"
tar -C "$SOURCE" --exclude='./build*' --exclude=./.git --exclude=node_modules -cf - . | tar -C "$tree" -xf - ||
  fail "could not copy $SOURCE"
build() { cmake --build "$tree/build" -j4 >"$WORK/build.log" 2>&1; }
cmake -S "$tree" -B "$tree/build" -DVELTOR_TESTS=OFF -DVELTOR_BENCH=OFF >"$WORK/build.log" 2>&1 || fail "configure: $(tail "$WORK/build.log")"
build || fail "the tree as it is does not build: $(grep -B2 -A8 -m1 'rror' "$WORK/build.log")"

append() { printf '%s\n' "$1" >>"$2"; }

# The fault, made by the command given with the file's path last, then what the build must say.
plant() {
  local file=$1 said=$2
  shift 2
  cp "$tree/$file" "$WORK/kept"
  "$@" "$tree/$file"
  cmp -s "$tree/$file" "$WORK/kept" && fail "$file: the fault was not planted"
  build && fail "$file: the build passed with the fault planted ($*)"
  grep -qF -- "$said" "$WORK/build.log" || fail "$file: the build failed without saying \"$said\": $(tail -20 "$WORK/build.log")"
  cp "$WORK/kept" "$tree/$file"
  touch "$tree/$file"
  build || fail "$file: the build fails with the fault taken out: $(tail -20 "$WORK/build.log")"
}

plant src/bmp/BmpFile.cpp "bmp/BmpFile.cpp includes app/Program.h, of app/, which veltor_bmp does not link" \
  append '#include "app/Program.h"'
plant src/bmp/RowReader.cpp "bmp/RowReader.cpp includes app/MainMenu.h, of app/, which veltor_bmp does not link" \
  append '#include "../app/MainMenu.h"'
plant src/bmp/BmpFields.h "bmp/BmpFields.h includes graphics/Graphics.h, of graphics/, which veltor_bmp does not link" \
  append '#include "graphics/Graphics.h"'
plant src/bmp/BmpFile.cpp "undefined reference to \`MainMenu()'" \
  append 'void MainMenu(); void PlantedCall() { MainMenu(); }'
plant CMakeLists.txt "veltor_bmp links graphics/, which the table's bmp/ does not use" \
  sed -i 's|^veltor_layer(veltor_bmp bmp veltor_shared)$|veltor_layer(veltor_bmp bmp veltor_shared veltor_graphics)|'
plant CMakeLists.txt "veltor_depthmap does not link bmp/, shared/, pc/, which the table's depthmap/ uses" \
  sed -i 's|^veltor_layer(veltor_depthmap depthmap veltor_bmp)$|veltor_layer(veltor_depthmap depthmap)|'
plant doc/ARCHITECTURE.md "veltor_depthmap links bmp/, which the table's depthmap/ does not use" \
  sed -i 's#^\(| `depthmap/` .*| \)`bmp/` and below |$#\1`shared/` and below |#'
echo PASS
