#!/usr/bin/env bash
# Runs a command against an X server of its own (Xvfb), for tests that open windows.
# Xvfb picks a free display itself (-displayfd), so tests running side by side never
# race for the same display number as `xvfb-run -a` can.
# Without Xvfb the command runs as it is, and tests that need a display skip.
#
#   with_xvfb.sh <command> [args...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi

fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
xvfb_pid=$!
cleanup() { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"; }
trap cleanup EXIT

display=""
read -r -t 20 display <"$fifo_dir/display"
if [ -z "$display" ]; then
  echo "Xvfb did not start:"; cat "$fifo_dir/xvfb.log"
  exit 1
fi
export DISPLAY=":$display"

# A desktop's window manager has interned the ICCCM atoms long before any app starts.
# JUCE 7.0.5 looks them up only if they exist, once, and on a bare X server then creates
# its windows with property 0, which X rejects and Xlib ends the process for. Interning
# them here (with -noreset, so the server keeps them when this client leaves) makes this
# server look like any desktop's.
if command -v python3 >/dev/null 2>&1; then
  python3 - WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE <<'PY' || exit 1
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
if not display:
    sys.exit("cannot open the display")
for name in sys.argv[1:]:
    x11.XInternAtom(display, name.encode(), 0)
x11.XCloseDisplay(display)
PY
fi
"$@"
