#!/usr/bin/env bash
# Checks that what the README and the developers' guide name is there: every link to a
# file of the repository (and the heading it points at), every path of the repository or
# of the build folder written in backquotes, the package's file name with the project's
# version, and that the commands they tell a musician to run answer --help.
#
#   readme_check.sh <source folder> <build folder> <version>
set -u
src=$1 build=$2 version=$3
failed=0
fail() { echo "FAILED: $1"; failed=1; }

# GitHub's anchor for a heading: lower case, spaces to dashes, punctuation dropped.
anchors() { sed -n 's/^#\+ \+//p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'; }

for doc in README.md docs/development.md; do
  file="$src/$doc"
  [ -f "$file" ] || { fail "$doc is missing"; continue; }
  dir=$(dirname "$file")

  # Links: ](target) or ](target#anchor), leaving out web addresses.
  while IFS= read -r target; do
    path=${target%%#*} anchor=""
    [ "$path" != "$target" ] && anchor=${target#*#}
    [ -z "$path" ] && path=$(basename "$file")
    [ -e "$dir/$path" ] || { fail "$doc links to $path, which is not there"; continue; }
    if [ -n "$anchor" ] && ! anchors "$dir/$path" | grep -qx "$anchor"; then
      fail "$doc links to $path#$anchor, a heading that is not there"
    fi
  done < <(grep -o '](\([^)]*\))' "$file" | sed 's/^](//; s/)$//' | grep -v '^[a-z]*://')

  # Paths in backquotes: the repository's folders, and build/ after a build. A path may
  # hold spaces ("KIV Remote"), so the whole quote is tried before its words; a unit of
  # code may be named without its .h/.cpp; pictures under build/ are what tools write.
  while IFS= read -r quoted; do
    for path in "$quoted" $quoted; do
      path=$(printf '%s' "$path" | sed 's/[.,;:)]*$//; s#/$##')
      echo "$path" | grep -qE '^(scripts|docs|tests|tools|cmake|plugin|emulation|fuzz|bench|build)/|^LICENSE$' || continue
      case "$path" in
        *'<'*|*'*'*|*TARGET*|*FILE*|build/*.png|build/install_manifest.txt) continue 2 ;; # a pattern, or what a tool or `cmake --install` writes
        build/*) where="$build/${path#build/}" ;;
        *) where="$src/$path" ;;
      esac
      if [ -e "$where" ] || [ -e "$where.h" ] || [ -e "$where.cpp" ]; then continue 2; fi
      [ "$path" = "$quoted" ] && continue # the whole quote is no path: try its words
      fail "$doc names $path, which is not there"
      continue 2
    done
  done < <(grep -o '`[^`]*`' "$file" | tr -d '`' | sort -u)
done

# The package the README tells a musician to install is the one the build makes.
grep -q "kiv-remote_${version}_amd64.deb" "$src/README.md" \
  || fail "the README does not name the package of version $version"
grep -q "version ${version}\|Version ${version}" "$src/README.md" \
  || fail "the README does not say the version, $version"

# The commands it tells a musician to run.
for tool in kiv-device kiv-demo; do
  if [ -x "$build/$tool" ]; then
    "$build/$tool" --help >/dev/null 2>&1 || fail "build/$tool --help did not answer"
  else
    fail "build/$tool is not built"
  fi
done
for script in run test setup setup-build setup-test fuzz; do
  [ -x "$src/scripts/$script" ] || fail "scripts/$script is not an executable script"
done

[ $failed = 0 ] && echo "every path, link and command the README and the developers' guide name is there"
exit $failed
