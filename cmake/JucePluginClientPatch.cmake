# Builds the LV2 and VST3 wrappers of a plug-in from a patched copy of JUCE's plug-in
# client module (each file in KIV_JUCE_PATCHES says what it mends and why). The
# installed JUCE is never touched; the copy lives in <build>/juce-patched.
#
# Linux only: what the patches mend is Linux's (the message thread, the LV2 wrapper),
# and on macOS the wrappers keep compiling JUCE's
# own files.
#
# The hook: JUCE's CMake package makes one interface library per format,
# juce_audio_plugin_client_<format>, whose INTERFACE_SOURCES are the module's .cpp files
# under JUCE_MODULES_DIR; juce_add_plugin links it into <plugin>_<format>, which is where
# they get compiled. Pointing those sources at the copy, and putting the copy's folder
# first on the wrapper's include path, makes every file of the module in that
# translation unit come from the copy: the wrappers' relative includes
# ("../utility/juce_LinuxMessageThread.h") resolve beside the copied source, and the
# angle-bracket ones (<juce_audio_plugin_client/utility/...>) find the copy before the
# installed module. No other translation unit includes the patched files, so the
# shared code is unchanged (the Standalone includes no patched message-thread header:
# it has a message loop of its own).
# Why there: JUCE's package adds every module from fixed /usr/share paths inside
# find_package, so a patched module cannot be added in its place (the targets exist by
# then), and the plug-in client's per-format targets are the one place where only the
# wrappers, and all of each wrapper's files, are chosen.

# The patches, applied in this order; each one mends one thing and says why in its header.
set(KIV_JUCE_PATCHES
  "${CMAKE_CURRENT_LIST_DIR}/juce-patches/linux-message-thread.patch"
  "${CMAKE_CURRENT_LIST_DIR}/juce-patches/lv2-parameters-as-control-ports.patch"
  "${CMAKE_CURRENT_LIST_DIR}/juce-patches/lv2-maintainer-links.patch"
  "${CMAKE_CURRENT_LIST_DIR}/juce-patches/lv2-host-position.patch")

# The formats whose wrappers the patches mend: those that include
# juce_LinuxMessageThread.h. The Standalone is an app of the project's own
# (plugin/standalone) and needs none of them.
set(KIV_JUCE_PATCHED_FORMATS LV2 VST3 VST)

# Copies the module to `destination` and applies the patch, unless a copy made from the
# same module files and the same patch is already there (so that a reconfigure does not
# rebuild the wrappers). Stops the configure if the patch no longer applies.
function(_kiv_make_patched_plugin_client source destination)
  file(GLOB_RECURSE module_files LIST_DIRECTORIES FALSE RELATIVE "${source}" "${source}/*")
  list(SORT module_files)
  set(fingerprint "")
  foreach(f IN LISTS module_files)
    file(SHA256 "${source}/${f}" h)
    string(APPEND fingerprint "${f} ${h}\n")
  endforeach()
  foreach(p IN LISTS KIV_JUCE_PATCHES)
    file(SHA256 "${p}" h)
    string(APPEND fingerprint "patch ${p} ${h}\n")
  endforeach()
  string(SHA256 fingerprint "${fingerprint}")

  set(stamp "${destination}/.kiv-patched")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" made_from)
    if(made_from STREQUAL fingerprint)
      return()
    endif()
  endif()

  find_program(KIV_PATCH_PROGRAM patch)
  if(NOT KIV_PATCH_PROGRAM)
    message(FATAL_ERROR "The plug-in wrappers need 'patch' (Debian package patch) to build "
                        "JUCE's plug-in client with our fix; scripts/setup installs it.")
  endif()

  file(REMOVE_RECURSE "${destination}")
  get_filename_component(parent "${destination}" DIRECTORY)
  file(COPY "${source}" DESTINATION "${parent}")
  # No fuzz and no rejects: a hunk that does not match exactly is a JUCE that changed.
  foreach(p IN LISTS KIV_JUCE_PATCHES)
    execute_process(
      COMMAND "${KIV_PATCH_PROGRAM}" --batch --forward --fuzz=0 --no-backup-if-mismatch
              --reject-file=- -p1 -d "${destination}" -i "${p}"
      RESULT_VARIABLE failed
      OUTPUT_VARIABLE out
      ERROR_VARIABLE out)
    if(failed)
      file(REMOVE_RECURSE "${destination}")
      message(FATAL_ERROR "${p} does not apply to ${source}:\n${out}\n"
                          "JUCE has changed. See whether what the patch's header says it mends "
                          "is still there, then update or drop the patch.")
    endif()
  endforeach()
  file(WRITE "${stamp}" "${fingerprint}")
endfunction()

# Sets KIV_PATCHED_JUCE_MODULES to the folder holding the copy, when one was made.
function(kiv_use_patched_plugin_client plugin)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    return()
  endif()

  set(wrappers "")
  foreach(format IN LISTS KIV_JUCE_PATCHED_FORMATS)
    if(TARGET ${plugin}_${format})
      list(APPEND wrappers ${format})
    endif()
  endforeach()
  if(NOT wrappers)
    return()
  endif()

  get_target_property(modules juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
  set(source "${modules}/juce_audio_plugin_client")
  set(copy_root "${CMAKE_BINARY_DIR}/juce-patched")
  set(copy "${copy_root}/juce_audio_plugin_client")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${KIV_JUCE_PATCHES} "${source}/utility/juce_LinuxMessageThread.h"
    "${source}/LV2/juce_LV2_Client.cpp")
  _kiv_make_patched_plugin_client("${source}" "${copy}")

  foreach(format IN LISTS wrappers)
    set(client juce_audio_plugin_client_${format})
    get_target_property(sources ${client} INTERFACE_SOURCES)
    string(REPLACE "${source}/" "${copy}/" patched "${sources}")
    if(patched STREQUAL sources)
      message(FATAL_ERROR "${client} does not compile its sources from ${source}; "
                          "JUCE's CMake package has changed, see cmake/JucePluginClientPatch.cmake.")
    endif()
    set_target_properties(${client} PROPERTIES INTERFACE_SOURCES "${patched}")
    target_include_directories(${plugin}_${format} BEFORE PRIVATE "${copy_root}")
  endforeach()
  # For the test that runs the patched message thread on its own.
  set(KIV_PATCHED_JUCE_MODULES "${copy_root}" PARENT_SCOPE)
endfunction()
