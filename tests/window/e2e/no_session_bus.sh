# Started where no session bus is named (a bare X server, a forwarded display),
# veltor-window starts none: D-Bus would fork dbus-launch, whose daemon stays
# running after the window has closed. The window still opens, takes keys and ends.
source "$(dirname "$0")/WindowE2e.bash" "$@"
make_samples
start_display
# A dbus-launch that only says it ran, found first on the path; where the real
# one is installed D-Bus runs that instead, and the daemon it leaves is counted.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\ntouch "%s/bus-started"\nexit 1\n' "$WORK" >"$WORK/bin/dbus-launch"
chmod +x "$WORK/bin/dbus-launch"
daemons() { pgrep -c -u "$(id -u)" -x dbus-daemon || true; }
before=$(daemons)
unset DBUS_SESSION_BUS_ADDRESS
PATH="$WORK/bin:$PATH" start_window
wait_for "See the file VELTOR.DOC for more information"
keys q
expect_exit 0
[ -e "$WORK/bus-started" ] && fail "dbus-launch was run"
[ "$(daemons)" -gt "$before" ] && fail "a D-Bus daemon was left running"
echo PASS
