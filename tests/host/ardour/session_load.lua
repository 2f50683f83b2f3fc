-- Run by ardour7-lua in a process of its own (Ardour crashes restarting its engine when
-- one process closes a session and loads another): loads the saved session, prints the
-- plug-in's controls and values, rolls the transport and saves a second snapshot, whose
-- plug-in state is what the reloaded instance reports about itself.
dofile (os.getenv ("KIV_LUA_DIR") .. "/common.lua")

start_dummy_engine ()
local s = load_session (os.getenv ("KIV_SESSION_DIR"), os.getenv ("KIV_SESSION_NAME"))
assert (s, "the session did not load")

local proc = nil
for t in s:get_tracks ():iter () do
  if t:name () == "KIV" then proc = t:nth_plugin (0) end
end
assert (proc and not proc:isnil (), "the plug-in is not on the track after loading")

local controls = list_controls (proc)
print_state ("AFTER", proc, controls)

-- The automation lane plays back into the plug-in: its state saved at each of the
-- given places holds the lane's value there.
for at in string.gmatch (os.getenv ("KIV_PLAY_AT") or "", "%d+") do
  play_at (s, tonumber (at))
  s:save_state ("at" .. at, false, false, false, false, false)
end

roll (s, 1)
s:save_state ("reloaded", false, false, false, false, false)
print ("SAVED")
close_session ()
