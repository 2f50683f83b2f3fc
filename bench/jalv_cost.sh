#!/usr/bin/env bash
# What the LV2 build costs inside a real host: loads it in jalv on a dummy JACK server
# (48 kHz, 512 frames), leaves the transport stopped with no editor, and prints each
# thread of the jalv process with its CPU time and wake-ups (voluntary context
# switches) a second over a window.
#
#   bench/jalv_cost.sh [build folder] [seconds]     (default: build, 10)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-10}
lv2dir="$build/KIVRemote_artefacts/RelWithDebInfo/LV2"
[ -d "$lv2dir" ] || lv2dir=$(dirname "$(find "$build" -name 'KIV Remote.lv2' -type d | head -1)")
uri=$(grep -ho 'https://[^>]*' "$lv2dir/KIV Remote.lv2/manifest.ttl" | head -1)

work=$(mktemp -d)
jackd_pid="" host_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="kivcost$$" DISPLAY=:9999
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 1 10); do timeout 6 jack_wait -w -t 4 >/dev/null 2>&1 && break; done

export HOME="$work/home" LV2_PATH="$lv2dir"
mkdir -p "$HOME"
mkfifo "$work/stdin"
jalv -n kivcost "$uri" <"$work/stdin" >"$work/host.log" 2>&1 &
host_pid=$!
exec 3>"$work/stdin"
sleep 5 # loaded, ports opened, the first full send gone
if ! kill -0 "$host_pid" 2>/dev/null; then echo "jalv ended:"; cat "$work/host.log"; exit 1; fi

snapshot() {
  for t in /proc/"$host_pid"/task/*; do
    # comm is cut to 15 characters, and a longer name is refused altogether (JUCE's
    # "JUCE Plugin Message Thread" keeps the process's name): the policy and where the
    # thread sleeps tell them apart.
    printf '%s\t%s\t%s\t%s\t%s\n' "${t##*/}" "$(cat "$t/comm")" "$(cut -d' ' -f1 "$t/schedstat")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")" \
      "$(chrt -p "${t##*/}" 2>/dev/null | awk -F': ' '/policy/ {print $2}') $(cat "$t/wchan" 2>/dev/null)"
  done
}
snapshot >"$work/before"
sleep "$seconds"
snapshot >"$work/after"

echo "jalv, LV2, transport stopped, no editor, ${seconds} s (jalv's own threads included, marked host):"
printf '  %-16s %10s %12s  %s\n' thread "CPU ms/s" "wake-ups/s" "policy, sleeps in"
join -t $'\t' <(sort "$work/before") <(sort "$work/after") |
  awk -F'\t' -v s="$seconds" '{
    cpu = ($7 - $3) / 1e6 / s; wakes = ($8 - $4) / s
    printf "  %-16s %10.3f %12.1f  %s\n", $2, cpu, wakes, $9
  }'
