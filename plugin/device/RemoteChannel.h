#pragma once

// The remote channel: the MIDI channel the KIV takes its settings on, set to the same
// number on the device and in the plug-in. The one definition of its range and of what
// a new instance, a settings file or a project without one starts from.
//
// Pure: any thread.

namespace kiv
{
constexpr int minRemoteChannel = 1;
constexpr int maxRemoteChannel = 16;
constexpr int defaultRemoteChannel = 16;
} // namespace kiv
