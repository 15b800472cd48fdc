# Debian's kitty under Xvfb (drawn by software OpenGL): veltor finds kitty graphics
# by asking, sends the framebuffer's RGB at the picture's own size, and the screen
# holds every pixel of the start-up depth map and of the stereogram exactly.
# kitty logs nothing about its pending mode (every synchronized update veltor
# begins it also ends, and each fits what kitty holds back) nor any parse error.
source "$(dirname "$0")/X11Common.bash" "$@"
command -v kitty >/dev/null || fail "kitty is missing: scripts/install-deps.sh test installs it"
export LIBGL_ALWAYS_SOFTWARE=1
start_x
start_terminal kitty --config NONE -o window_padding_width=0 -o placement_strategy=top-left \
  -o remember_window_size=no -o initial_window_width=1000 -o initial_window_height=800 \
  sh -c "$(veltor_command)"
show_start_files_exactly 0
wait_for_terminal_end
grep -iE "pending mode|parse error" "$WORK/terminal.log" && fail "kitty logged a fault in what veltor sent"
echo PASS
