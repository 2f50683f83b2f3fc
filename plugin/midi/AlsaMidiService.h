#pragma once

#include "midi/MidiService.h"

#include <memory>

namespace kiv
{
/** The Linux MIDI service: the ALSA sequencer, reached directly rather than through
    juce::MidiInput / juce::MidiOutput, for three things those classes cannot do:

    - a port knows whether its connection to the device still exists. A USB interface
      pulled and plugged back between two port scans comes back as the same sequencer
      client, so under the same identifier, and the kernel has dropped our connection
      to it: without asking, an open port would send into nothing for as long as the
      interface stays plugged in;
    - the input thread sleeps until the device sends something or a port closes, where
      JUCE's wakes ten times a second while any input is open, stopped and silent;
    - patchbays show our client as "KIV Remote", not "JUCE".

    One sequencer client serves every instance of the plug-in in this process: each open
    port is a port of that client, connected to the device's port, so a patchbay shows
    the instances' ports under one name. The client is opened on first use and kept;
    without a sequencer (no ALSA in the kernel) the lists are empty and every open fails,
    and the next call tries again.

    Threads: lists, open and close on any thread but the real-time ones (the link: the
    message thread). MidiOutputPort::sendNow is one non-blocking write on the calling
    thread (the link's clock thread): no lock, no allocation; a message the kernel has
    no room for is dropped. Input is read by one thread of the client's own
    ("KIV MIDI input"), started with the first input port and stopped with the last,
    which allocates nothing and delivers only short messages (channel, system common
    and real-time; no system exclusive).
*/
std::unique_ptr<MidiService> makeAlsaMidiService();

/** The name patchbays show for the plug-in's sequencer client. */
inline constexpr const char* alsaClientName = "KIV Remote";
} // namespace kiv
