# Debian's xterm as a VT340 with 256 colour registers, TERM left as "xterm" (which
# the terminal database does not credit with sixels): veltor finds the sixels by
# asking, and the screen holds every pixel of the start-up depth map and of the
# stereogram made from it. Sixel registers are set in whole percents, so a level
# may show up to 2 off, but every pixel shows its own colour and no file colour
# shows as two.
source "$(dirname "$0")/X11Common.bash" "$@"
command -v xterm >/dev/null || fail "xterm is missing: scripts/install-deps.sh test installs it"
start_x
start_terminal xterm -ti vt340 -xrm 'XTerm*numColorRegisters: 256' -b 0 -bw 0 -geometry 120x45+0+0 \
  -e sh -c "$(veltor_command)"
show_start_files_exactly 2
echo PASS
