#!/usr/bin/env bash
# KIV Remote in Ardour, driven headless through ardour7-lua on the "None (Dummy)" audio
# backend (no sound card): one process creates a session with the plug-in on a MIDI
# track, sets parameters in every row through Ardour's controls and puts an automation
# lane on one, rolls and stops the transport and saves; a second process loads the
# session, reports the plug-in's controls, plays the lane back at two places and saves
# it again. ardour_check.py then compares them and decodes the plug-in's own project
# block from the saved sessions. Both builds show the same 78 controls.
#
#   ardour_check.sh VST3 <KIV Remote.vst3 bundle>
#   ardour_check.sh LV2  <KIV Remote.lv2 bundle> <plugin URI>
#
# Exits 77 (reported as skipped by CTest) when Ardour is not installed.
set -u

format=$1 bundle=$2 uri=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/user_settings.sh"

skip() { echo "SKIPPED: $1 (scripts/setup installs ardour)"; exit 77; }
command -v ardour7-lua >/dev/null 2>&1 || skip "ardour7-lua is not installed"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"
ardour_lib=/usr/lib/ardour7
scanner="$ardour_lib/ardour-vst3-scanner"
[ "$format" != VST3 ] || [ -x "$scanner" ] || skip "$scanner is not installed"
[ -d "$bundle" ] || { echo "FAILED: no bundle at $bundle"; exit 1; }
bundle=$(cd "$bundle" && pwd) # the bundle's own name, not a path ending in ..

work=$(mktemp -d)
trap '[ -n "${KIV_KEEP:-}" ] || rm -rf "$work"' EXIT

# Ardour's configuration, plug-in cache and the plug-in's per-user settings all go into
# the scratch folder, never the user's.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME
mkdir -p "$HOME"
# Headless. Not just unset: JUCE then tries display :0.0, which may be another test's
# Xvfb that goes away mid-run and takes the plug-in's host down with it.
export DISPLAY=:9999

# Ardour keeps a scan only while it is newer than the bundle: copy the bundle with its
# time stamps, then scan the copy. Only this copy is on the search path, so a KIV Remote
# installed on the machine cannot stand in for the one under test.
case "$format" in
  VST3)
    mkdir -p "$HOME/.vst3"
    cp -a "$bundle" "$HOME/.vst3/"
    copy="$HOME/.vst3/$(basename "$bundle")"
    if ! LD_LIBRARY_PATH="$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
         timeout 60 "$scanner" "$copy" >"$work/scan.log" 2>&1; then
      cat "$work/scan.log"; echo "FAILED: Ardour's VST3 scanner refused the bundle"; exit 1
    fi
    plugin="KIV Remote"
    ;;
  LV2)
    mkdir -p "$HOME/.lv2"
    cp -a "$bundle" "$HOME/.lv2/"
    export LV2_PATH="$HOME/.lv2"
    plugin="$uri"
    ;;
  *) echo "usage: $0 VST3|LV2 <bundle> [uri]"; exit 2 ;;
esac

# The studio's defaults as the plug-in reads them when an instance is created. The first
# session is made with one set; before it is loaded again they are changed, so ports and
# clock settings that come back can only have come from the session.
write_defaults() { write_user_settings "$1" "$2" "$3" "$4"; }
write_defaults "Studio Out 3" "Studio In 3" 1 37

export KIV_LUA_DIR="$here/ardour"
export KIV_SESSION_DIR="$work/session" KIV_SESSION_NAME=kivcheck
export KIV_PLUGIN="$plugin" KIV_PLUGIN_TYPE="$format"
# Parameters set through Ardour's controls, as fractions of each control's range.
# "Chain 1>2" makes the plug-in keep row 2's own channel and sound in a chain record;
# steps, start and end steps and synth sounds are left alone by chaining.
export KIV_SET="Chain=1/3;Row 1 step 3=0/1;Row 1 end step=2/5;Row 1 synth sound=1/2"
KIV_SET+=";Row 2 step 16=0/1;Row 2 start step=1/5;Row 2 synth sound=1/4"
KIV_SET+=";Row 3 on=0/1;Row 3 step 1=0/1;Row 3 start step=1/3;Row 3 synth sound=1/1"
# An automation lane on row 2's end step: 16 from the start, 9 from 0.5 s, 13 from 1.5 s
# (48 kHz), played back in the loaded session at 1 s and at 2 s.
export KIV_AUTOMATE="Row 2 end step=15/15@0,8/15@24000,12/15@72000"
export KIV_PLAY_AT="48000 96000"

run_ardour() { # <script> <log>
  local started=$SECONDS
  timeout 120 ardour7-lua "$KIV_LUA_DIR/$1" >"$work/$2" 2>&1
  local status=$?
  echo "$1: $((SECONDS - started)) s, status $status"
  if [ "$status" -ne 0 ] || ! grep -q '^SAVED$' "$work/$2"; then
    cat "$work/$2"; echo "FAILED: $1 did not finish"; exit 1
  fi
}

run_ardour session_create.lua create.log
write_defaults "Other Out" "Other In" 0 -5
run_ardour session_load.lua load.log

python3 "$here/ardour_check.py" check "$format" "$work/create.log" "$work/load.log" \
  "$KIV_SESSION_DIR" "$KIV_SESSION_NAME" || { echo "--- create"; cat "$work/create.log"; echo "--- load"; cat "$work/load.log"; exit 1; }
echo "PASSED: Ardour kept KIV Remote ($format) through save and load"
