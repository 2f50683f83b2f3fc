#!/usr/bin/env bash
# The plug-in's folders depend one way only: device (pure logic) at the bottom, then
# the MIDI link, then the processor and its parts, then the editor. The compiler already
# refuses such an include in a layer's .cpp files and the headers they include (each
# layer compiles against a view holding only its own folder and those below it); this
# also catches a header that no file of its own layer includes yet, which is compiled
# only where a higher layer includes it. And the tools and the emulation stay apart from
# the tests' support code.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
check() {
  local folder=$1; shift
  local bad
  bad=$(grep -rHn -E --include='*.h' --include='*.cpp' "#include \"($(IFS='|'; echo "$*"))/" "$root/plugin/$folder" || true)
  if [ -n "$bad" ]; then
    echo "plugin/$folder must not include $*:"
    echo "$bad"
    status=1
  fi
}
check device midi core ui standalone
check midi core ui standalone
check core ui standalone
check ui standalone
bad=$(grep -rHn '#include "support/' "$root/tools" "$root/emulation" || true)
if [ -n "$bad" ]; then
  echo "tools and the emulation must not reach into tests/support:"
  echo "$bad"
  status=1
fi
[ $status -eq 0 ] && echo "layering: device <- midi <- core <- ui <- standalone, tools and emulation apart from tests"
exit $status
