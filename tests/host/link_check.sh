#!/usr/bin/env bash
# The Standalone in an Ableton Link session that LinkHut (Debian's ableton-link-utils)
# leads: LinkHut joins first at its 120 BPM, the app joins with its own 90 BPM and must
# take the session's, plays, and must put its Start on the session's bar line and every
# clock pulse on the session's beat within a few milliseconds, while LinkHut raises the
# tempo by 3 BPM. kiv_link_check does the measuring; this script sets the stage.
#
# Link finds its peers by multicast on every network interface. Nothing of that may leave
# the machine, so all of it runs in a network namespace of its own (unshare) that holds
# only the loopback interface, with multicast switched on there.
#
#   link_check.sh <kiv_link_check> <output folder>
#
# Exits 77 (reported as skipped by CTest) when LinkHut, jackd, tmux or a network
# namespace are not to be had.
set -u

tool=$1 out=$2

skip() { echo "SKIPPED: $1 (scripts/setup installs ableton-link-utils, jackd2, tmux and iproute2)"; exit 77; }
for t in LinkHut jackd jack_wait tmux unshare ip; do
  command -v "$t" >/dev/null 2>&1 || skip "$t is not installed"
done

if [ -z "${KIV_IN_NETNS:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then ns=(unshare --net); else ns=(unshare --net --map-root-user); fi
  "${ns[@]}" true 2>/dev/null || skip "no network namespace can be made here"
  KIV_IN_NETNS=1 exec "${ns[@]}" "$0" "$@"
fi

. "$(dirname "$0")/private_shm.sh"
kiv_private_shm "$0" "$@"

# Inside: loopback only, with multicast. Anything else here would be a way out.
ip link set lo up && ip link set lo multicast on && ip route add 224.0.0.0/4 dev lo \
  || { echo "FAILED: loopback multicast could not be set up in the namespace"; exit 1; }
if [ "$(ip -o link show | wc -l)" -ne 1 ]; then
  echo "FAILED: the namespace has other interfaces than loopback"; ip -o link show; exit 1
fi

mkdir -p "$out"
work=$(mktemp -d)
server="kivlink$$"
jackd_pid="" tool_pid=""
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null
  [ -n "$tool_pid" ] && kill "$tool_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" DISPLAY=:9999 JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="$server"
mkdir -p "$HOME"

# LinkHut plays its metronome into JACK: a server on the dummy driver needs no sound card.
jackd -n "$server" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 || { echo "FAILED: jackd did not start"; cat "$work/jackd.log"; exit 1; }

# LinkHut reads its keys from a terminal: a tmux of its own gives it one.
tmux -L "$server" new-session -d -x 160 -y 24 "LinkHut" || { echo "FAILED: LinkHut did not start"; exit 1; }
sleep 1
tmux -L "$server" send-keys a # Link on
sleep 1

"$tool" --seconds 10 --tempo 123 --ready "$work/playing" >"$work/check.txt" 2>&1 &
tool_pid=$!
for _ in $(seq 1 300); do
  [ -f "$work/playing" ] || ! kill -0 "$tool_pid" 2>/dev/null && break
  sleep 0.1
done
# Three seconds into the run, LinkHut raises the session's tempo by 3 BPM.
sleep 3
for _ in 1 2 3; do tmux -L "$server" send-keys e; sleep 0.2; done

wait "$tool_pid"
status=$?
tool_pid=""
tmux -L "$server" capture-pane -p >"$work/linkhut.txt"
cp "$work/check.txt" "$out/link-follow.txt"
cp "$work/linkhut.txt" "$out/linkhut-screen.txt"
cat "$work/check.txt"
echo "LinkHut's own screen at the end:"
grep -A1 '^enabled' "$work/linkhut.txt"

# LinkHut itself shows the tempo the app followed, so both sides agree.
grep -A1 '^enabled' "$work/linkhut.txt" | tail -1 | grep -q '| 123.00 ' \
  || { echo "FAILED: LinkHut does not show 123.00 BPM"; exit 1; }
[ "$status" -eq 0 ] || exit 1
echo "PASSED: the Standalone follows LinkHut's Link session"
