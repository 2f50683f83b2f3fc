#!/usr/bin/env bash
# The plug-in's folders depend one way only: device (pure logic) at the bottom, then
# the MIDI link, then the processor and its parts, then the editor. An include that
# points the other way is reported here.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
check() {
  local folder=$1; shift
  local bad
  bad=$(grep -Hn -E "#include \"($(IFS='|'; echo "$*"))/" "$root/plugin/$folder"/*.h "$root/plugin/$folder"/*.cpp || true)
  if [ -n "$bad" ]; then
    echo "plugin/$folder must not include $*:"
    echo "$bad"
    status=1
  fi
}
check device midi core ui
check midi core ui
check core ui
bad=$(grep -rHn '#include "support/' "$root/tools" "$root/emulation" || true)
if [ -n "$bad" ]; then
  echo "tools and the emulation must not reach into tests/support:"
  echo "$bad"
  status=1
fi
[ $status -eq 0 ] && echo "layering: device <- midi <- core <- ui, tools and emulation apart from tests"
exit $status
