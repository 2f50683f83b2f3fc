#!/usr/bin/env bash
# Loads the LV2 bundle in jalv, an LV2 host from outside the project, against a JACK
# server on the dummy driver (no sound card needed), rolls and stops the transport, and
# checks that the plug-in is still running afterwards and leaves cleanly. The console
# run also checks that the process sleeps while the plug-in has nothing to do.
#
#   jalv_check.sh console <folder holding the .lv2 bundle> <plugin URI> <output folder>
#   jalv_check.sh gui     <folder holding the .lv2 bundle> <plugin URI> <output folder>
#
# "gui" runs jalv.gtk3 with the editor shown (on an Xvfb screen of its own) and saves a screenshot
# of the whole screen as jalv-editor.png in the output folder.
#
# What the plug-in sends on the transport is counted where it arrives: a Start, clock at
# the host's tempo, a Stop, and the settings of the full send at least 10 ms apart. The
# device is one of:
#   KIV_JALV_PRELOAD=<library>   the fake sequencer (tests/host/fake_sequencer), for a
#                                machine without ALSA: preloaded into jalv, it shows one
#                                device and logs what reaches it;
#   KIV_JALV_DEVICE=<port name> and KIV_JALV_DEVICE_LOG=<file>   a real sequencer port and
#                                the log its device writes (kiv-device --log), in the
#                                system test's virtual machine; KIV_JALV_LISTEN names the
#                                port to listen on when it is another.
# Either log holds one line per message: "<ms> <hex bytes>". With neither, nothing is
# counted.
# Exits 77 (reported as skipped by CTest) when the host tools are not installed.
set -u

mode=$1 lv2dir=$2 uri=$3 out=$4
. "$(dirname "$0")/private_shm.sh"
kiv_private_shm "$0" "$@"
. "$(dirname "$0")/sent_log.sh"
. "$(dirname "$0")/user_settings.sh"

skip() { echo "SKIPPED: $1 (scripts/setup installs jalv, jackd2 and imagemagick)"; exit 77; }

host=jalv
[ "$mode" = gui ] && host=jalv.gtk3
for tool in "$host" jackd jack_wait jack_lsp jack_transport; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done
if [ "$mode" = gui ]; then
  command -v Xvfb >/dev/null 2>&1 || skip "Xvfb is not installed"
  command -v import >/dev/null 2>&1 || skip "import (imagemagick) is not installed"
  # The screen exists only inside with_xvfb.sh: run the rest of this script in there.
  # (Not `xvfb-run -a`: two of those started together can pick the same display.)
  if [ -z "${KIV_UNDER_XVFB:-}" ]; then
    KIV_UNDER_XVFB=1 exec "$(dirname "$0")/with_xvfb.sh" "$0" "$@"
  fi
else
  # Headless. Not just unset: JUCE then tries display :0.0, which may be another test's
  # Xvfb that goes away mid-run and takes jalv down with it.
  export DISPLAY=:9999
fi

mkdir -p "$out"
work=$(mktemp -d)
jackd_pid="" host_pid="" master_pid=""
# Ends a process, and if it hasn't gone within 5 s, kills it: a JACK server stuck in
# its own shutdown must not hold the test until CTest's timeout.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 25); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  exec 3>&- 2>/dev/null
  exec 4>&- 2>/dev/null
  stop "$host_pid"
  stop "$master_pid"
  stop "$jackd_pid"
  rm -rf "$work"
}
trap cleanup EXIT

# A server of our own, found by name: never a user's server, never one started on demand.
export JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER="kivcheck$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!

# Every JACK client below is bounded by `timeout`: a client that connects while the
# server is still setting up can wait for an answer that never comes, and without a
# bound the whole test would sit silent until CTest kills it.
ready=""
deadline=$((SECONDS + 20))
while [ -z "$ready" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$jackd_pid" 2>/dev/null; do
  timeout 6 jack_wait -w -t 4 >/dev/null 2>&1 && ready=1
done
if [ -z "$ready" ]; then
  cat "$work/jackd.log"
  echo "FAILED: the dummy JACK server did not start"
  exit 1
fi
echo "JACK server $JACK_DEFAULT_SERVER is up"

# A timebase master, as a DAW on JACK would be: without one the transport has no bars and
# beats, and jalv gives the plug-in no musical position or tempo at all (4/4 at 120 BPM).
mkfifo "$work/master"
timeout 120 jack_transport <"$work/master" >"$work/master.log" 2>&1 &
master_pid=$!
exec 4>"$work/master"
echo master >&4

# The plug-in's per-user settings go into the scratch folder, not the user's home.
export HOME="$work/home"
mkdir -p "$HOME"
export LV2_PATH="$lv2dir"

# The device the plug-in sends to, chosen as a user would have before: as the send and
# listen port of the per-user settings a new instance starts from.
device="" sent=""
preload=()
if [ -n "${KIV_JALV_PRELOAD:-}" ]; then
  device="KIV clock counter" sent="$work/sent.log"
  preload=(env LD_PRELOAD="$KIV_JALV_PRELOAD" KIV_FAKE_SEQ_LOG="$sent")
elif [ -n "${KIV_JALV_DEVICE:-}" ]; then
  device="$KIV_JALV_DEVICE" sent="${KIV_JALV_DEVICE_LOG:?KIV_JALV_DEVICE_LOG must name the log of the device}"
fi
listen="${KIV_JALV_LISTEN:-$device}"
if [ -n "$device" ]; then
  [ -n "${KIV_JALV_PRELOAD:-}" ] && : >"$sent"
  write_user_settings "$device" "$listen"
fi

# jalv's console reads commands from stdin and quits at its end: keep it open.
mkfifo "$work/stdin"
args=(-n kivcheck)
[ "$mode" = gui ] && args+=(-s)
echo "starting $host"
"${preload[@]}" "$host" "${args[@]}" "$uri" <"$work/stdin" >"$work/host.log" 2>&1 &
host_pid=$!
exec 3>"$work/stdin"

fail() {
  echo "FAILED: $1"
  echo "--- $host output"; cat "$work/host.log"
  exit 1
}

ports=""
deadline=$((SECONDS + 30))
while [ "$SECONDS" -lt "$deadline" ]; do
  ports=$(timeout 5 jack_lsp 2>/dev/null | grep '^kivcheck:' || true)
  [ -n "$ports" ] && break
  kill -0 "$host_pid" 2>/dev/null || fail "$host ended while loading the plug-in"
  sleep 0.2
done
[ -n "$ports" ] || fail "the plug-in's JACK ports never appeared"
echo "$ports"
echo "$ports" | grep -q 'kivcheck:audio_out_1' || fail "no audio output port"

transport() { printf '%s\nquit\n' "$1" | timeout 5 jack_transport >/dev/null 2>&1; }

# The wake-ups (voluntary context switches) of the host's time-shared threads together:
# every thread but JACK's real-time one, so the plug-in's and jalv's own.
wakeups() {
  local total=0 t n
  for t in /proc/"$host_pid"/task/*; do
    chrt -p "${t##*/}" 2>/dev/null | grep -q SCHED_OTHER || continue
    n=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null)
    total=$((total + ${n:-0}))
  done
  echo "$total"
}

if [ "$mode" = console ]; then
  # Stopped and unseen, past the first full send, the instance sleeps: its heartbeat
  # beats four times a second. JUCE's plug-in message thread used to look for messages
  # every millisecond, some 940 wake-ups a second.
  sleep 2
  before=$(wakeups)
  sleep 2
  rate=$(( ($(wakeups) - before) / 2 ))
  echo "stopped and unseen: $rate wake-ups a second"
  [ "$rate" -lt 100 ] || fail "the idle host woke $rate times a second"
fi

# The full send (Auto-send, 1.5 s after the instance starts) has reached the device.
if [ -n "$device" ]; then
  sent_settings_paced "$sent" || fail "the settings did not reach $device, or not 10 ms apart"
fi

played_from=1
[ -n "$device" ] && played_from=$(sent_next_line "$sent")
transport play
sleep 3
kill -0 "$host_pid" 2>/dev/null || fail "$host ended while the transport rolled"

if [ "$mode" = gui ]; then
  import -window root "$out/jalv-editor.png" || fail "no screenshot"
  echo "screenshot: $out/jalv-editor.png"
fi

transport stop
sleep 2
kill -0 "$host_pid" 2>/dev/null || fail "$host ended after the transport stopped"
# jalv's transport runs at 120 BPM: 48 clock bytes a second. A second's worth is plenty
# to tell a clock from none (the LV2 wrapper once read no position from jalv and sent nothing).
if [ -n "$device" ]; then
  sent_transport "$sent" 3 "$played_from" || fail "no Start, clock and Stop reached $device"
fi

kill -INT "$host_pid"
for _ in $(seq 1 50); do
  kill -0 "$host_pid" 2>/dev/null || break
  sleep 0.2
done
kill -0 "$host_pid" 2>/dev/null && fail "$host did not leave within 10 s of SIGINT"
wait "$host_pid"
status=$?
host_pid=""
# jalv leaves with 0 on SIGINT; a signal number above 128 other than SIGINT's is a crash.
if [ "$status" -ne 0 ] && [ "$status" -ne 130 ]; then
  fail "$host left with status $status"
fi
echo "PASSED: $host ran the plug-in through play and stop"
