#pragma once

#include <alsa/asoundlib.h>

namespace kiv::emulation
{
/** The device side's own translation between MIDI bytes and ALSA sequencer events,
    written by hand from the sequencer's event types rather than with the library's
    encoder, which the plug-in uses: a test over real ports then checks the plug-in's
    way of putting bytes on the sequencer against another one. Only what the KIV and the
    plug-in exchange: notes, controllers, program changes, pitch bend and the clock's
    real-time bytes.
*/

/** The bytes of `event` into `out` (room for 3); 0 when it is none of those. */
int midiBytesOf (const snd_seq_event_t& event, unsigned char* out);

/** `event` made from one complete message; false when it is none of those. Sets only
    the type and the data: the caller addresses it. */
bool sequencerEventOf (const unsigned char* data, int size, snd_seq_event_t& event);
} // namespace kiv::emulation
