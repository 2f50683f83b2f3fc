#!/usr/bin/env bash
# Runs inside the system test's virtual machine (tests/system/stage.sh starts it): the
# plug-in against the real ALSA sequencer.
#
# 1. kiv_system_tests: the link's port lists and client name, the listening end to end
#    against the emulated KIV on real ports, two instances on one port, a long and a
#    quick unplug of a MIDI interface, a stopped instance's wake-ups, the clock's timing
#    beside a reference;
# 2. the VST3 in the project's own host on a real-time audio thread, sending to
#    kiv-device: Start, clock and Stop on the transport, the settings paced;
# 3. the LV2 in jalv on a dummy JACK server, the same.
# Each prints what it measured. Nothing else runs meanwhile: every process started in an
# emulated machine stalls it for milliseconds, so the timing tests get quiet windows.
set -u
# The built programs' paths, as the build wrote them (tests/system/CMakeLists.txt).
. "${1:?the paths file}"
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../host/sent_log.sh"
. "$here/../host/user_settings.sh"
export HOME=/tmp/home KIV_TEST_TMP=/tmp/kiv-test
mkdir -p "$HOME" "$KIV_TEST_TMP"
device_in="KIV 16/3 MIDI In" device_out="KIV 16/3 MIDI Out"
passed=0 failed=0

stage() {
  local name=$1 started=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    echo "=== PASSED: $name ($((SECONDS - started)) s)"; passed=$((passed + 1))
  else
    echo "=== FAILED: $name ($((SECONDS - started)) s)"; failed=$((failed + 1))
  fi
}

# kiv-device in the background, logging what reaches it; its pid in device_pid.
start_device() {
  "$KIV_DEVICE" --quiet --log "$1" >"$1.out" 2>&1 &
  device_pid=$!
  for _ in $(seq 1 100); do
    grep -q "$device_in" /proc/asound/seq/clients 2>/dev/null && return 0
    sleep 0.05
  done
  cat "$1.out"; return 1
}
stop_device() { kill "$device_pid" 2>/dev/null; wait "$device_pid" 2>/dev/null; }

system_tests() { "$KIV_SYSTEM_TESTS" --gtest_color=no; }

vst3_in_own_host() {
  local log=/tmp/vst3-device.log ok=0
  start_device "$log" || return 1
  HOME=/tmp/vst3-home
  mkdir -p "$HOME"
  write_user_settings "$device_in" "$device_out"
  # Stopped 3 s (the full send goes out 1.5 s after the instance starts), playing 3 s, stopped 1 s.
  "$KIV_VST3_HOST" "$(realpath "$KIV_VST3_BUNDLE")" 3 3 1 || ok=1
  HOME=/tmp/home
  stop_device
  sent_settings_paced "$log" || ok=1
  sent_transport "$log" 3 1 || ok=1
  return $ok
}

lv2_in_jalv() {
  local log=/tmp/jalv-device.log ok=0
  start_device "$log" || return 1
  KIV_JALV_DEVICE="$device_in" KIV_JALV_LISTEN="$device_out" KIV_JALV_DEVICE_LOG="$log" \
    "$here/../host/jalv_check.sh" console "$KIV_LV2_FOLDER" \
      "$KIV_LV2_URI" /tmp/jalv-out || ok=1
  stop_device
  return $ok
}

stage "the link against the real sequencer (kiv_system_tests)" system_tests
stage "the VST3 in the project's own host, to kiv-device" vst3_in_own_host
stage "the LV2 in jalv, to kiv-device" lv2_in_jalv

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
