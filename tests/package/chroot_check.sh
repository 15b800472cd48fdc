#!/usr/bin/env bash
# Installs the Debian package in a fresh Debian 12 made by debootstrap, as a user
# would with apt-get, uses it, removes and purges it, and checks that nothing of
# it is left. Needs root, the network to the Debian archive and a few minutes, so
# CTest does not run it.
#   tests/package/chroot_check.sh build-package/veltor_VERSION_amd64.deb
# The archive is the one apt is configured with here (or MIRROR=URL).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
package=$(realpath "$1")

mirror=${MIRROR:-$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)}
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb  *\(\[[^]]*\]  *\)\{0,1\}\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)
[ -n "$mirror" ] || { echo "$0: no Debian archive in apt's sources; give MIRROR=URL" >&2; exit 2; }

ROOT=$(mktemp -d /var/tmp/veltor-chroot-XXXXXX)
chmod 755 "$ROOT"  # apt's own user fetches into it
cleanup() {
  for mount in dev/pts proc; do mountpoint -q "$ROOT/$mount" && umount "$ROOT/$mount"; done
  rm -rf --one-file-system "$ROOT"
}
trap cleanup EXIT
failures=0
ok() { echo "ok: $*"; }
bad() { echo "FAIL: $*"; failures=$((failures + 1)); }
in_root() {
  chroot "$ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

echo "debootstrap bookworm from $mirror into $ROOT"
debootstrap bookworm "$ROOT" "$mirror" >"$ROOT.debootstrap.log" 2>&1 || { tail -20 "$ROOT.debootstrap.log"; exit 1; }
rm -f "$ROOT.debootstrap.log"
mount -t proc proc "$ROOT/proc"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$ROOT/dev/pts"
printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"  # no services start in the chroot
chmod 755 "$ROOT/usr/sbin/policy-rc.d"
in_root apt-get update -q >/dev/null
in_root apt-get install -y -q man-db >/dev/null

# Every path outside what apt, dpkg and the logs keep for themselves, and the
# run-time state that a start clears.
file_list() {
  (cd "$ROOT" && find . -xdev \( -path ./proc -o -path ./dev -o -path ./run -o -path ./tmp -o -path ./var/cache -o -path ./var/log \
    -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o -print | sort)
}
installed() { in_root dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
file_list >"$ROOT.before"
installed >"$ROOT.packages"

cp "$package" "$ROOT/tmp/"
if in_root apt-get install -y -q "/tmp/$(basename "$package")" >"$ROOT.install.log" 2>&1; then
  ok "apt-get install ./$(basename "$package") with its dependencies: $(grep -c '^Setting up' "$ROOT.install.log") packages set up"
else
  bad "apt-get install: $(tail -20 "$ROOT.install.log")"
fi
rm -f "$ROOT.install.log"

version=$(in_root veltor --version 2>&1) && [ "$version" = "veltor $(dpkg-deb -f "$package" Version)" ] &&
  ok "veltor --version: $version" || bad "veltor --version: $version"

for page in veltor veltor-window veltor-depthmap veltor-hide veltor-desktop; do
  # Not 80 columns wide, so man keeps no formatted copy in its cache.
  name=$(in_root env MANPAGER=cat MANWIDTH=100 man "$page" 2>&1 | sed -n '/^NAME/{n;p;q}' | sed 's/^ *//')
  case "$name" in *"$page"*" - "*) ok "man $page: $name" ;; *) bad "man $page: '$name'" ;; esac
done

# Started in an empty folder, through a terminal and through a pipe.
in_root mkdir /root/empty
notice="the start-up files PT1.BMP, TORUS.BMP and KOR1.MAP are in /usr/share/veltor; copy them here."
code=0
err=$(in_root sh -c 'cd /root/empty && veltor </dev/null' 2>&1 >/dev/null) || code=$?
case "$code $err" in
  "2 Runtime error 2: PT1.BMP: "*"$notice") ok "veltor in an empty folder, keys from a pipe: exit 2, $err" ;;
  *) bad "veltor in an empty folder: exit $code, $err" ;;
esac
code=0
screen=$(in_root sh -c 'cd /root/empty && TERM=xterm script -qec veltor /dev/null </dev/null' 2>&1) || code=$?
case "$code $screen" in
  "2 "*"Runtime error 2: PT1.BMP: "*"$notice"*) ok "veltor in an empty folder, in a terminal: exit 2" ;;
  *) bad "veltor in an empty folder, in a terminal: exit $code, $(printf %s "$screen" | tr -d '\033' | tail -c 400)" ;;
esac
[ -z "$(ls -A "$ROOT/root/empty")" ] && ok "the empty folder stays empty" || bad "left in the folder: $(ls -A "$ROOT/root/empty")"

# With the start-up files copied as the notice says, the menu comes up and Q ends it.
code=0
menu=$(in_root sh -c 'mkdir /root/work && cd /root/work && cp /usr/share/veltor/* . && echo q | veltor' 2>&1) || code=$?
case "$code $menu" in
  "0 "*"Pattern: PT1.BMP"*) ok "veltor with the start-up files copied: the menu, exit 0 after Q" ;;
  *) bad "veltor with the start-up files: exit $code, $menu" ;;
esac
# ImageMagick came as the package's recommendation.
made=$(in_root sh -c 'cd /root/work && printf "P5 40 20 255\n" >g.pgm && head -c 800 /dev/urandom >>g.pgm && veltor-depthmap g.pgm G.BMP' 2>&1) &&
  [ "$made" = "G.BMP: depth map 40 x 20" ] && ok "veltor-depthmap on a PGM: $made" || bad "veltor-depthmap: $made"
# veltor-hide anywhere, with the installed pattern: the PNG libpng writes, the GIF giflib writes.
hidden=$(in_root sh -c 'mkdir /root/elsewhere && cd /root/elsewhere && veltor-hide /root/work/g.pgm /root/work/g.pgm "an animation.gif" &&
  veltor-hide /root/work/TORUS.BMP still.png && head -c 6 "an animation.gif" && head -c 4 still.png | tail -c 3' 2>&1) &&
  [ "$hidden" = "GIF89aPNG" ] && ok "veltor-hide with the installed pattern: a GIF and a PNG" || bad "veltor-hide: $hidden"
in_root rm -rf /root/empty /root/work /root/elsewhere /tmp/"$(basename "$package")"

in_root apt-get remove -y -q veltor >/dev/null && ok "apt-get remove veltor"
# A package without configuration files is gone whole after the removal, and then apt knows nothing to purge.
if in_root dpkg-query -W -f='${Status}' veltor 2>/dev/null | grep -q config-files; then
  in_root apt-get purge -y -q veltor >/dev/null && ok "apt-get purge veltor"
else
  ok "nothing to purge after the removal: no configuration files"
fi
in_root dpkg -s veltor >/dev/null 2>&1 && bad "dpkg still knows veltor: $(in_root dpkg -s veltor | grep Status)" || ok "dpkg no longer knows veltor"
left=$(dpkg-deb -c "$package" | awk '{ print $6 }' | grep -v '/$' | sed 's/^\.//' | while read -r path; do
  [ -e "$ROOT$path" ] || [ -L "$ROOT$path" ] && echo "$path"; done || true)
[ -z "$left" ] && ok "none of the package's files is left" || bad "left after purge: $left"
named=$(cd "$ROOT" && find . -xdev -path ./proc -prune -o -iname '*veltor*' -print)
[ -z "$named" ] && ok "no path anywhere holds the name veltor" || bad "paths named veltor: $named"
# Its dependencies go too, as they came only for it; then the tree is as before.
in_root apt-get autoremove --purge -y -q >/dev/null
kept=$(comm -13 "$ROOT.packages" <(installed) | tr '\n' ' ')
if [ -n "$kept" ]; then
  # apt keeps what a package that was already there recommends.
  echo "note: autoremove kept $kept(recommended by packages installed before); purged here"
  in_root apt-get purge -y -q $kept >/dev/null
fi
file_list >"$ROOT.after"
if diff "$ROOT.before" "$ROOT.after" >"$ROOT.diff"; then
  ok "after autoremove --purge the file list is the one before the install ($(wc -l <"$ROOT.before") paths)"
else
  bad "the file list differs from before the install:$(head -40 "$ROOT.diff")"
fi
rm -f "$ROOT.before" "$ROOT.after" "$ROOT.diff" "$ROOT.packages"

[ $failures -eq 0 ] && echo "chroot check passed" || { echo "chroot check: $failures failed"; exit 1; }
