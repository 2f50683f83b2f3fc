-- Shared by the session scripts.

function start_dummy_engine ()
  -- "None (Dummy)" needs no sound card; nothing else may be used on a test machine.
  AudioEngine:set_backend ("None (Dummy)", "", "")
  assert (AudioEngine:current_backend_name () == "Dummy", "no dummy backend")
end

-- The plug-in's input controls as a host lists them. n is the index the LuaAPI
-- parameter calls take, which counts output controls too.
function list_controls (proc)
  local plug = proc:to_insert ():plugin (0)
  local list = { by_label = {} }
  local n = 0
  for j = 0, plug:parameter_count () - 1 do
    if plug:parameter_is_control (j) then
      if plug:parameter_is_input (j) then
        local _, _, pd = ARDOUR.LuaAPI.plugin_automation (proc, n)
        local c = { n = n, label = plug:parameter_label (j), lower = pd.lower, upper = pd.upper }
        list[#list + 1] = c
        list.by_label[c.label] = c
      end
      n = n + 1
    end
  end
  return list
end

function print_state (tag, proc, controls)
  for _, c in ipairs (controls) do
    -- Tabs by hand: Ardour's print separates its arguments with spaces, as labels do.
    print (table.concat ({ "CONTROL", tag, c.n, c.label,
                           string.format ("%.6f", ARDOUR.LuaAPI.get_processor_param (proc, c.n, true)) }, "\t"))
  end
end

function roll (s, seconds)
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
  assert (s:transport_rolling (), "the transport did not roll")
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (500000)
  assert (not s:transport_rolling (), "the transport did not stop")
end

-- The automation control of one of the plug-in's controls (c from list_controls).
function automation_control (proc, c)
  local plug = proc:to_insert ():plugin (0)
  local id = plug:nth_parameter (c.n, true)
  return proc:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, id), false)
end

-- Plays the session from `sample` for a moment and stops there.
function play_at (s, sample)
  s:request_locate (sample, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
  s:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (200000)
  s:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
  ARDOUR.LuaAPI.usleep (300000)
end
