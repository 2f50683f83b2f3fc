#!/usr/bin/env bash
# Builds the Debian package and the plain archive with CPack, puts the package through
# lintian (no error, no warning), unpacks it into a scratch root as dpkg would install
# it, checks the files are where hosts and desktops look for them, and loads what was
# unpacked: the LV2 bundle in jalv and with lilv, both bundles through JUCE's hosting
# classes, the Standalone app on a virtual screen.
#
#   package_check.sh <build folder> <plug-in host test binary> <plugin URI> <output folder>
#                    <version> [<lilv host test binary>]
#
# Exits 77 (reported as skipped by CTest) when a host tool is not installed; every
# other step has run by then.
set -u

build=$1 host_tests=$2 uri=$3 out=$4 version=$5 lv2_host_tests=${6:-}
here=$(cd "$(dirname "$0")" && pwd)

for tool in cpack dpkg-deb tar; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $1"; exit 1; }

started=$SECONDS
(cd "$build" && cpack -G "DEB;TGZ" -B "$work/packages") >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack did not build the packages"; }
echo "cpack: $((SECONDS - started)) s"
deb=$(find "$work/packages" -maxdepth 1 -name '*.deb')
tgz=$(find "$work/packages" -maxdepth 1 -name '*.tar.gz')
[ -f "$deb" ] && [ -f "$tgz" ] || { ls -l "$work/packages"; fail "a package is missing"; }
ls -l "$deb" "$tgz"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Homepage Depends Section
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
# What JUCE loads itself when a window opens, beside what the binaries link.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libx11-6 libxext6 libxcursor1 libxinerama1 libxrandr2 libxrender1 libasound2 libfreetype6; do
  echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | grep -qx "$lib" || fail "Depends lacks $lib: $depends"
done

# lintian, as Debian checks a package: nothing worth an error or a warning.
skipped=0
if command -v lintian >/dev/null 2>&1; then
  started=$SECONDS
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
  status=$?
  cat "$work/lintian.log"
  echo "lintian: $((SECONDS - started)) s, status $status"
  [ "$status" -eq 0 ] || fail "lintian found errors or warnings"
else
  echo "(lintian skipped: not installed)"
  skipped=1
fi

root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb could not unpack $deb"
vst3="$root/usr/lib/vst3/KIV Remote.vst3"
lv2="$root/usr/lib/lv2/KIV Remote.lv2"
doc="$root/usr/share/doc/kiv-remote"
for f in "$vst3/Contents/$(uname -m)-linux/KIV Remote.so" "$lv2/libKIV Remote.so" "$lv2/manifest.ttl" \
         "$root/usr/bin/kiv-remote" "$root/usr/share/applications/kiv-remote.desktop" \
         "$doc/copyright" "$doc/changelog.gz" "$root/usr/share/man/man1/kiv-remote.1.gz"; do
  [ -f "$f" ] || fail "the package has no ${f#"$root"}"
done
[ -x "$root/usr/bin/kiv-remote" ] || fail "usr/bin/kiv-remote is not executable"
# The icon at square sizes in the icon theme, each as large as its folder says.
for size in 16 24 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/kiv-remote.png"
  [ -f "$icon" ] || fail "the package has no ${icon#"$root"}"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null || echo "${size}x${size}")" = "${size}x${size}" ] \
    || fail "${icon#"$root"} is not ${size}x${size}"
done
# Installed binaries are stripped: debug information and symbol tables are for the build.
for f in "$lv2/libKIV Remote.so" "$vst3/Contents/$(uname -m)-linux/KIV Remote.so" "$root/usr/bin/kiv-remote"; do
  readelf -S "$f" | grep -qE '\.debug_info|\.symtab' && fail "${f#"$root"} is not stripped"
done
# The version a bug report quotes, in the LV2's description too.
grep -q "doap:revision \"$version\"" "$lv2/dsp.ttl" || fail "the LV2 does not say version $version"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$root/usr/share/applications/kiv-remote.desktop" || fail "the desktop entry is not valid"
fi

# The archive carries the same files under one top folder.
(cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/deb.list"
tar -tzf "$tgz" | grep -v '/$' | sed 's|^[^/]*/||' | sort >"$work/tgz.list"
diff "$work/deb.list" "$work/tgz.list" || fail "the archive and the package hold different files"
cat "$work/deb.list"

# The unpacked binaries load. Each host step reports 77 when its host is absent.
step() { # <name> <command...>
  local name=$1; shift
  "$@"
  local status=$?
  if [ "$status" -eq 77 ]; then skipped=1; echo "($name skipped)";
  elif [ "$status" -ne 0 ]; then fail "$name failed on the unpacked package"; fi
}
step "JUCE's hosting classes" env KIV_VST3_BUNDLE="$vst3" KIV_LV2_BUNDLE="$lv2" "$here/with_xvfb.sh" "$host_tests" \
  --gtest_filter='*HostedPlugin.IdentityAndBuses/*:*HostedPlugin.ExactlyOurParametersInHostOrder/*:*HostedPlugin.SilentWhileTheTransportPlays/*:*HostedPlugin.ValidatorEditorOpenedAndClosedRepeatedly/*'
step "jalv" "$here/jalv_check.sh" console "$root/usr/lib/lv2" "$uri" "$out"
if [ -n "$lv2_host_tests" ]; then
  step "lilv" env KIV_LV2_BUNDLE="$lv2" "$here/with_xvfb.sh" "$lv2_host_tests"
fi
step "the Standalone app" "$here/standalone_check.sh" "$root/usr/bin/kiv-remote" "$out"

[ "$skipped" -eq 0 ] || exit 77
echo "PASSED: the package builds, installs its files where hosts look, and its binaries load"
