#!/usr/bin/env bash
# The system test stage of the test command: the plug-in against Linux's ALSA sequencer,
# in a virtual machine (tests/system/vm.sh) running tests/system/guest.sh.
#
#   stage.sh <paths file written by the build> <work folder>
#
# Prints the guest's log and exits with its status (77: skipped, QEMU or the kernel
# can't be had here).
set -uo pipefail
paths=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
printf 'exec bash %q %q\n' "$here/guest.sh" "$paths" >"$work/run-guest.sh"
"$here/vm.sh" "$work" "$work/run-guest.sh" "${KIV_SYSTEM_TIMEOUT:-280}"
status=$?
[ -f "$work/out/guest.log" ] && cat "$work/out/guest.log"
exit $status
