#!/usr/bin/env bash
# Qtractor with the LV2, tried as a musician would, in the system test's virtual machine
# (Qtractor starts no engine without the ALSA sequencer, which these machines' kernel
# lacks). Run by hand, not part of the test command: it takes some seven minutes under
# QEMU's software emulation, and what it shows is read from its screenshots.
#
#   tests/system/qtractor_try.sh [build folder] [work folder]
#
# In the guest: Xvfb, twm, a JACK server on the dummy driver, kiv-device on real sequencer
# ports, and Qtractor 0.9.31 opening a session with the plug-in on a MIDI track. It opens
# the plug-in's generic Properties form before the editor was ever open, opens the editor
# from there, sets row 1's END from 16 to 14 in the editor, saves, quits, reopens the
# session and opens the form and then the editor again. The screenshots (PNG) and the
# saved session land in <work folder>/out; the checks it can make itself (the saved value,
# the form and the editor open, the reopened session not marked modified by opening the
# editor) print PASSED or FAILED, and the exit status is 0 only if all passed.
#
# The clicks land at fixed points: Qtractor's and the editor's layouts at 1600x1000 with
# the windows moved where this script puts them. If a Qtractor or an editor change moves
# them, look at the screenshots and adjust the points below.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" != --guest ]; then
  build=$(cd "${1:-$here/../../build}" && pwd)
  work=${2:-$build/qtractor-vm}
  mkdir -p "$work"
  work=$(cd "$work" && pwd)
  paths="$build/system-vm/paths.sh"
  [ -f "$paths" ] || { echo "no $paths: build first (scripts/build)"; exit 2; }
  printf 'exec bash %q --guest %q %q\n' "$here/qtractor_try.sh" "$paths" "$work/out" >"$work/run-qtractor.sh"
  "$here/vm.sh" "$work" "$work/run-qtractor.sh" "${KIV_QTRACTOR_TIMEOUT:-900}"
  status=$?
  [ -f "$work/out/guest.log" ] && cat "$work/out/guest.log"
  echo "screenshots and the saved session: $work/out"
  exit $status
fi

# ---- In the guest, as root, with every path as on the host.
paths=$2 out=$3
. "$paths"
. "$here/../host/user_settings.sh"
command -v qtractor >/dev/null 2>&1 || { echo "SKIPPED: qtractor is not installed"; exit 77; }
for tool in Xvfb twm xdotool import jackd jack_wait; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
export HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run DISPLAY=:31
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=kivqtractor
export LV2_PATH="$KIV_LV2_FOLDER"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
failed=0
check() { # check <what> <command...>
  local what=$1
  shift
  if "$@"; then echo "PASSED: $what"; else echo "FAILED: $what"; failed=1; fi
}
shot() { import -window root "$out/$1.png" && echo "screenshot: $out/$1.png"; }
# Waits up to $2 seconds for a window whose name matches $1; prints its id.
window() {
  local deadline=$((SECONDS + $2)) id
  while [ "$SECONDS" -lt "$deadline" ]; do
    id=$(xdotool search --name "$1" 2>/dev/null | tail -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 1
  done
  return 1
}
# The plug-in's windows (its form and its editor share a name), newest last.
plugin_windows() { xdotool search --name '^KIV Remote - KIV' 2>/dev/null; }
main_title() { xdotool getwindowname "$main" 2>/dev/null; }

Xvfb :31 -screen 0 1600x1000x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
for _ in $(seq 1 100); do [ -e /tmp/.X11-unix/X31 ] && break; sleep 0.1; done
# twm places a new window where the mouse drags it, holding the whole X server meanwhile:
# with nobody at the mouse every other client would wait. Place windows at once instead.
printf 'RandomPlacement\nUsePPosition "on"\n' >"$HOME/.twmrc"
twm >"$out/twm.log" 2>&1 &
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$out/jackd.log" 2>&1 &
for _ in $(seq 1 20); do timeout 6 jack_wait -w -t 4 >/dev/null 2>&1 && break; done
"$KIV_DEVICE" --quiet --log /tmp/device.log >"$out/kiv-device.log" 2>&1 &
write_user_settings "KIV 16/3 MIDI In" "KIV 16/3 MIDI Out"

# The session a musician would have made: one MIDI track with the plug-in as its
# instrument, nothing set yet.
session=/tmp/qtractor/kiv.qtr
mkdir -p "${session%/*}"
cat >"$session" <<EOF
<!DOCTYPE qtractorSession>
<session version="Qtractor 0.9.31" name="kiv">
 <properties>
  <directory>${session%/*}</directory>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <tracks>
  <track name="KIV" type="midi">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
    <midi-omni>1</midi-omni>
    <midi-channel>0</midi-channel>
   </properties>
   <plugins>
    <plugin type="LV2">
     <filename>$KIV_LV2_URI</filename>
     <index>0</index>
     <activated>1</activated>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
EOF

qtractor_pid=""
# Opens the session and waits until it has loaded; sets $main to its window.
open_session() {
  setsid qtractor "$session" >>"$out/qtractor.log" 2>&1 </dev/null &
  qtractor_pid=$!
  main=$(window 'kiv.qtr' 120) || { echo "Qtractor's window never appeared"; return 1; }
  # Loading the plug-in under emulation takes a while after the window shows.
  sleep 30
}
# The plug-in's Properties form: Shift and a double click on it in the track's plug-in
# list (a plain double click opens the editor). The list sits in the track's Bus
# column, at a fixed place from the main window's corner.
open_form() {
  local x y
  eval "$(xdotool getwindowgeometry --shell "$main")"
  x=$((X + 186)) y=$((Y + 160))
  xdotool mousemove "$x" "$y" keydown shift click --repeat 2 --delay 80 1 keyup shift
  sleep 15
  form=$(plugin_windows | tail -n 1)
  [ -n "$form" ] || return 1
  xdotool windowmove "$form" 0 0
  sleep 3
}
form_page() { xdotool mousemove "$1" 41 click 1; sleep 6; } # 97: page 2 (row 1's end step)
# The form's Edit button opens the editor; it goes below the form.
open_editor() {
  local before
  before=$(plugin_windows | wc -l)
  xdotool mousemove 599 14 click 1
  sleep 20
  [ "$(plugin_windows | wc -l)" -gt "$before" ] || return 1
  editor=$(plugin_windows | tail -n 1)
  xdotool windowmove "$editor" 380 300
  sleep 3
}
# Qtractor closes on SIGTERM as on File > Quit: it asks first if the session is unsaved.
quit_qtractor() {
  kill -TERM "$qtractor_pid" 2>/dev/null
  for _ in $(seq 1 30); do kill -0 "$qtractor_pid" 2>/dev/null || return 0; sleep 1; done
  shot qtractor-did-not-quit
  kill -KILL "$qtractor_pid" 2>/dev/null
  return 1
}

# 1. A fresh instance: the form before the editor ever opened.
check "Qtractor opened the session" open_session
shot qtractor-1-session
check "the Properties form opened" open_form
shot qtractor-2-form-page1
form_page 97
shot qtractor-3-form-page2

# 2. An edit in the editor: row 1's END from 16 to 14 (its "<" twice).
check "the editor opened from the form" open_editor
xdotool mousemove 1539 444 click 1
sleep 2
xdotool mousemove 1539 444 click 1
sleep 12
shot qtractor-4-edited

# 3. Saved, quit and reopened.
# Keys go to the focused window (a key sent to another one is an event Qt ignores), and
# twm gives the focus to the window under the pointer: the pointer goes onto a part of
# the main window that the form and the editor leave free (its Files pane) first.
for _ in 1 2 3; do
  xdotool mousemove 900 200
  sleep 1
  xdotool windowfocus --sync "$main"
  xdotool key ctrl+s
  for _ in $(seq 1 15); do grep -q 'name="Row 1 end step">14<' "$session" && break 2; sleep 1; done
done
cp "$session" "$out/kiv-saved.qtr"
check "the saved session holds row 1's end step 14" grep -q 'name="Row 1 end step">14<' "$session"
check "Qtractor quit" quit_qtractor
check "Qtractor reopened the session" open_session
check "the reopened session is not modified" test "$(main_title)" = "${session} — Qtractor"
check "the Properties form opened" open_form
form_page 97
shot qtractor-5-reopened-form-page2
check "the editor opened from the form" open_editor
shot qtractor-6-reopened-editor
# The editor tells the host only what it lacks: nothing, here.
check "opening the editor left the session unmodified ($(main_title))" \
  test "$(main_title)" = "${session} — Qtractor"
check "Qtractor quit" quit_qtractor
echo "--- Qtractor's output"; tail -n 30 "$out/qtractor.log"
exit $failed
