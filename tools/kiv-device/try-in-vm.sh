#!/usr/bin/env bash
# Tries the plug-in as a musician would, without the hardware and on a machine whose own
# kernel has no ALSA: in the system test's virtual machine (tests/system/vm.sh) it starts
# kiv-device on the real sequencer, a dummy JACK server with a timebase master, and the
# LV2 in jalv.gtk3 with its editor on a virtual screen, its ports chosen as kiv-device's;
# it presses play and photographs the screen after ten seconds into
# <build>/system-vm-try/out/musician.png: the panel following the emulated KIV.
#
#   tools/kiv-device/try-in-vm.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work="$build/system-vm-try"
mkdir -p "$work"
cat >"$work/try.sh" <<GUEST
set -u
export HOME=/tmp/home
. "$root/tests/host/user_settings.sh"
write_user_settings "KIV 16/3 MIDI In" "KIV 16/3 MIDI Out"
"$build/kiv-device" >/tmp/kiv-device.log 2>&1 &
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=musician
jackd -n musician -d dummy -r 48000 -p 512 >/tmp/jackd.log 2>&1 &
sleep 2
mkfifo /tmp/transport
jack_transport </tmp/transport >/dev/null 2>&1 &
exec 4>/tmp/transport
echo master >&4
Xvfb :22 -screen 0 1280x800x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
sleep 2
export DISPLAY=:22
# JUCE wants a window manager; twm's default asks for a click to place each window.
echo RandomPlacement >/tmp/twmrc
twm -f /tmp/twmrc >/dev/null 2>&1 &
export LV2_PATH="$build/KIVRemote_artefacts/RelWithDebInfo/LV2"
mkfifo /tmp/jalv
jalv.gtk3 -s -n kiv "$(sed -n "s/^KIV_LV2_URI='\(.*\)'/\1/p" "$build/system-vm/paths.sh")" </tmp/jalv >/tmp/jalv.log 2>&1 &
exec 3>/tmp/jalv
sleep 8
echo play >&4
sleep 10
import -window root "\$(dirname "\$0")/musician.png"
tail -n 2 /tmp/kiv-device.log
GUEST
"$root/tests/system/vm.sh" "$work" "$work/try.sh" 200
cat "$work/out/guest.log"
echo "the screen: $work/out/musician.png"
