-- Run by ardour7-lua: a new session on the dummy audio backend with KIV Remote on a MIDI
-- track, several parameters set in every row, the transport rolled and stopped, saved.
--   KIV_SESSION_DIR, KIV_SESSION_NAME: where the session goes
--   KIV_PLUGIN, KIV_PLUGIN_TYPE: the plug-in's name (VST3) or URI (LV2), and "VST3" or "LV2"
--   KIV_SET: "label=a/b;..." parameters to set, each at the fraction a/b of its range
--   KIV_AUTOMATE: "label=a/b@sample,..." an automation lane for one control, held at each
--     fraction a/b of its range from its sample on, played back from then on
-- Prints the plug-in's controls and their values for ardour_check.py to compare.
dofile (os.getenv ("KIV_LUA_DIR") .. "/common.lua")

start_dummy_engine ()
local s = create_session (os.getenv ("KIV_SESSION_DIR"), os.getenv ("KIV_SESSION_NAME"), 48000)
assert (s, "no session")

local tracks = s:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                 ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                 true, ARDOUR.PluginInfo (), nil, nil, 1, "KIV",
                                 ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
assert (tracks:size () == 1, "no MIDI track")
local track = tracks:front ()

local proc = ARDOUR.LuaAPI.new_plugin (s, os.getenv ("KIV_PLUGIN"), ARDOUR.PluginType[os.getenv ("KIV_PLUGIN_TYPE")], "")
assert (not proc:isnil (), "Ardour did not find the plug-in")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "the track refused the plug-in")

local controls = list_controls (proc)
for item in string.gmatch (os.getenv ("KIV_SET") or "", "[^;]+") do
  local label, a, b = string.match (item, "^(.-)=(%d+)/(%d+)$")
  local c = controls.by_label[label]
  assert (c, "no control " .. tostring (label))
  local v = c.lower + tonumber (a) / tonumber (b) * (c.upper - c.lower)
  assert (ARDOUR.LuaAPI.set_processor_param (proc, c.n, v), "could not set " .. label)
  print (table.concat ({ "SET", label, string.format ("%.6f", v) }, "\t"))
end

local automate = os.getenv ("KIV_AUTOMATE") or ""
if automate ~= "" then
  local label, points = string.match (automate, "^(.-)=(.*)$")
  local c = controls.by_label[label]
  assert (c, "no control " .. tostring (label))
  local al = ARDOUR.LuaAPI.plugin_automation (proc, c.n)
  -- Steps: each value holds until the next point.
  al:set_interpolation (Evoral.InterpolationStyle.Discrete)
  for a, b, at in string.gmatch (points, "(%d+)/(%d+)@(%d+)") do
    al:add (Temporal.timepos_t (tonumber (at)), c.lower + tonumber (a) / tonumber (b) * (c.upper - c.lower), false, true)
  end
  automation_control (proc, c):set_automation_state (ARDOUR.AutoState.Play)
  print (table.concat ({ "AUTOMATED", label, al:size () }, "\t"))
end

roll (s, 3)
print_state ("BEFORE", proc, controls)
s:save_state ("", false, false, false, false, false)
print ("SAVED")
close_session ()
