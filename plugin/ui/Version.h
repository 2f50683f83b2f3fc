#pragma once

// The version the editor shows, so that a bug report quotes the number the package, the
// VST3 and the LV2 carry too: all of them come from the one project(... VERSION) in
// CMakeLists.txt, which JUCE hands every target of the shared code as JucePlugin_VersionString.

namespace kiv::ui
{
/** "V" and the version, as the panel prints it. */
inline constexpr const char* versionText = "V" JucePlugin_VersionString;
} // namespace kiv::ui
