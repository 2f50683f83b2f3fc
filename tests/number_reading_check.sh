#!/usr/bin/env bash
# Numbers that reach us as text (a settings file, a host's project block or typed value,
# the demo's command line) are read by our own parsers in plugin/core/ParseNumber.h.
# JUCE's readers wrap or overflow on a long number, which is undefined behaviour on text
# anyone can write, and C's depend on the locale or overflow too. This fails when one of
# them is called in plugin/, tools/ or emulation/ outside the allow-list below.
#
#   tests/number_reading_check.sh [ROOT]    ROOT: the checkout (default: this one)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# JUCE's: String, PropertySet, XmlElement, CharacterFunctions, var and the readers that
# build vars or trees from text. C's and the standard library's.
juce='get(Int|LargeInt|Float|Double|Bool|TrailingInt)Value|getHexValue(32|64)|get(Int|Double|Bool)Attribute|readDoubleValue|juce::var|JSON::[A-Za-z]+|ValueTree::from[A-Za-z]+'
libc='atoi|atol|atoll|atof|strto(l|ll|ul|ull|d|f|ld|imax|umax)|sscanf|stoi|stol|stoll|stoul|stoull|stof|stod|stold'
# (no backslashes: awk reads escapes in a -v value its own way)
pattern="(^|[^A-Za-z0-9_])(($juce)([^A-Za-z0-9_]|\$)|($libc) *[(])"

# path:call for places that provably read only values of our own, each with its reason.
# None today: keep it so, or say here why a new one cannot see outside text.
allowed=()

found=0
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  ok=0
  for a in "${allowed[@]}"; do
    case "$hit" in "$root/${a%%:*}:"*"${a#*:}"*) ok=1 ;; esac
  done
  if [ $ok -eq 0 ]; then
    echo "$hit"
    found=$((found + 1))
  fi
done < <(
  for folder in plugin tools emulation; do
    [ -d "$root/$folder" ] || continue
    find "$root/$folder" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) -print0
  done | sort -z | xargs -0 -r awk -v pattern="$pattern" '
    FNR == 1 { block = 0 }
    {
      line = $0
      # Comments say what the code avoids; only code counts.
      if (block) { if (sub(/.*\*\//, "", line)) block = 0; else next }
      sub(/\/\/.*/, "", line)
      while (match(line, /\/\*/)) {
        rest = substr(line, RSTART + 2)
        if (match(rest, /\*\//)) line = substr(line, 1, index(line, "/*") - 1) substr(rest, RSTART + 2)
        else { line = substr(line, 1, index(line, "/*") - 1); block = 1; break }
      }
      if (line ~ pattern) print FILENAME ":" FNR ": " line
    }'
)

if [ $found -gt 0 ]; then
  echo "found $found JUCE or C number readers: read text from outside with plugin/core/ParseNumber.h"
  exit 1
fi
echo "numbers: text from outside is read by ParseNumber only"
