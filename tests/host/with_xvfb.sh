#!/usr/bin/env bash
# Runs a command against an X server of its own (Xvfb), for tests that open windows.
#
# The display is taken from :200 up, never a low one: JUCE connects to :0.0 when DISPLAY
# is unset, so a server there would be found, and lost, by unrelated tests. Each try names
# its display and only a server that says it is listening (-displayfd) counts, so tests
# running side by side never share a display as `xvfb-run -a` can.
# Without Xvfb the command runs as it is, and tests that need a display skip.
#
#   with_xvfb.sh <command> [args...]
set -u
if ! command -v Xvfb >/dev/null 2>&1; then
  exec "$@"
fi

fifo_dir=$(mktemp -d)
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; rm -rf "$fifo_dir"; }
trap cleanup EXIT

display=""
for attempt in $(seq 0 40); do
  n=$((200 + ($$ + attempt * 37) % 800))
  rm -f "$fifo_dir/display"
  mkfifo "$fifo_dir/display"
  Xvfb ":$n" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset \
    3>"$fifo_dir/display" 2>"$fifo_dir/xvfb.log" &
  xvfb_pid=$!
  # The number comes back once the server listens; a server that could not take the
  # display (another one holds it) ends without writing, which closes the pipe.
  read -r -t 20 display <"$fifo_dir/display"
  [ "$display" = "$n" ] && break
  kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null
  xvfb_pid="" display=""
done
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
