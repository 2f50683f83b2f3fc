#!/usr/bin/env bash
# Starts the Standalone app on a virtual screen, checks that it is still running after
# a few seconds, saves a screenshot of the screen as standalone.png in the output
# folder, and closes the app.
#
#   standalone_check.sh <Standalone executable> <output folder>
#
# Exits 77 (reported as skipped by CTest) when Xvfb or import are not installed.
set -u

app=$1 out=$2

skip() { echo "SKIPPED: $1 (scripts/setup installs xvfb and imagemagick)"; exit 77; }
command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
command -v import >/dev/null 2>&1 || skip "import (imagemagick) is not installed"

if [ -z "${KIV_UNDER_XVFB:-}" ]; then
  KIV_UNDER_XVFB=1 exec "$(dirname "$0")/with_xvfb.sh" "$0" "$@"
fi

mkdir -p "$out"
work=$(mktemp -d)
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The app's settings and the plug-in's per-user defaults go into the scratch folder.
export HOME="$work/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

"$app" >"$work/app.log" 2>&1 &
app_pid=$!
sleep 5

if ! kill -0 "$app_pid" 2>/dev/null; then
  echo "FAILED: the Standalone app ended on its own"
  cat "$work/app.log"
  exit 1
fi

import -window root "$out/standalone.png" || { echo "FAILED: no screenshot"; exit 1; }
echo "screenshot: $out/standalone.png"

kill -TERM "$app_pid"
for _ in $(seq 1 50); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "FAILED: the app did not quit within 10 s of SIGTERM"
  exit 1
fi
wait "$app_pid"
status=$?
app_pid=""
# JUCE apps quit normally on SIGTERM; another signal status means a crash on the way out.
if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
  echo "FAILED: the app left with status $status"
  cat "$work/app.log"
  exit 1
fi
# Whatever the app saved went beside the plug-in's file (its own is Standalone.settings),
# nothing into the home folder itself or loose in ~/.config.
stray=$(find "$HOME" -name '*.settings' -not -path "$HOME/.config/KIV Remote/*")
[ -z "$stray" ] || { echo "$stray"; echo "FAILED: settings outside ~/.config/KIV Remote"; exit 1; }
echo "PASSED: the Standalone app ran and quit"
