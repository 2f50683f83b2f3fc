# What reached a device, from its log: one line per message, "<ms> <hex bytes>" (the fake
# sequencer's, or kiv-device --log). Sourced by the host checks.

# Lines whose first byte is $2 (hex, as logged), from line $3 on (default 1).
sent_count() { tail -n +"${3:-1}" "$1" | awk -v b="$2" '$2 == b' | wc -l; }

# The lines logged so far, plus one: where what comes next starts.
sent_next_line() { echo $(( $(wc -l <"$1") + 1 )); }

# The settings messages (every message below the real-time bytes): at least $2 of them,
# each at least 10 ms after the one before (faster, the KIV drops commands). Prints how
# many and any gap that was too short.
sent_settings_paced() {
  awk -v least="${2:-40}" '
    $2 < "f8" { if (n++ && $1 - last < 9.9) { printf "%.3f ms apart at line %d\n", $1 - last, NR; bad = 1 } last = $1 }
    END { printf "%d settings messages, the least gap %s\n", n, (n > 1 ? "at least 9.9 ms" : "none"); exit (bad || n < least) }' "$1"
}

# Start, clock and Stop of one play of $2 seconds at 120 BPM, from line $3 on: a Start,
# at least a second's worth of clock (48 bytes), a Stop.
sent_transport() {
  local starts clocks stops
  starts=$(sent_count "$1" fa "$3") clocks=$(sent_count "$1" f8 "$3") stops=$(sent_count "$1" fc "$3")
  echo "on the transport: $starts Start, $clocks clock bytes in $2 s, $stops Stop"
  [ "$starts" -ge 1 ] && [ "$clocks" -ge 48 ] && [ "$stops" -ge 1 ]
}

