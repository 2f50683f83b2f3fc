#!/usr/bin/env bash
# Takes a picture of the kiv-demo window on a virtual X display:
#   tools/demo/window-screenshot.sh [build folder] [seconds]
# Needs xvfb-run, a window manager (twm) and ImageMagick's import. JUCE looks up the
# window manager's atoms and gives up on a bare X server without one, so twm runs first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${1:-${KIV_BUILD_DIR:-$root/build}}"
seconds="${2:-9}"
for tool in xvfb-run twm import; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install xvfb twm imagemagick)" >&2; exit 1; }
done

xvfb-run -a -s "-screen 0 1400x900x24" bash -c '
  build="$1"; seconds="$2"
  twm >/dev/null 2>&1 & wm=$!
  sleep 1
  "$build/kiv-demo" >/dev/null 2>&1 & demo=$!
  sleep "$seconds"
  import -window root "$build/demo-window.png"
  kill "$demo" "$wm"
  wait "$demo" 2>/dev/null || true
' _ "$build" "$seconds"
echo "$build/demo-window.png"
