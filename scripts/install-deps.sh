#!/usr/bin/env bash
# Installs, from Debian's archive, whatever of the named package set is missing.
#   install-deps.sh run       what building and running veltor needs
#   install-deps.sh web       what building the web page needs
#   install-deps.sh package   what building and checking the Debian package needs
#   install-deps.sh test      all of that, plus what the tests, benchmarks and fuzzers need
set -euo pipefail

# libstb-dev: stb_image, veltor-depthmap's decoder, compiled into the program and the page alike;
# stb_image_write, the page's icons. libx11-dev: the window asks the X11 desktop itself.
# libpng-dev and libgif-dev: veltor-hide's PNG and GIF.
run_packages=(g++ make cmake pkg-config libchafa-dev libsdl2-dev libx11-dev libstb-dev libpng-dev libgif-dev)
web_packages=(cmake make emscripten python3 libstb-dev)
package_packages=(dpkg-dev lintian)
# xvfb, xterm, xdotool and kitty: the end-to-end tests of pixels in real terminals;
# python3: the test that draws its own pictures for veltor-depthmap; python3-matplotlib: the
# colour maps depth tools paint with, for those pictures and for tools/colour_map_tables.py;
# python3-pil: veltor-depthmap's benchmark, the same job done by Pillow;
# chromium-headless-shell and nodejs: the page's tests in a real browser;
# valgrind: the benchmarks' instruction counts.
test_packages=(libgtest-dev libbenchmark-dev imagemagick tmux clang libclang-rt-14-dev xvfb xterm xdotool kitty python3
               python3-matplotlib python3-pil
               chromium-headless-shell nodejs valgrind)
# A Node from elsewhere brings its own npm.
command -v npm >/dev/null || test_packages+=(npm)

case "${1:-run}" in
  run) wanted=("${run_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  package) wanted=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${run_packages[@]}" "${web_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|web|package|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
