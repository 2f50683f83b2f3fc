/*
 * Translates single MIDI messages in both directions: one function turns a sequencer event into
 * raw bytes and returns their count, the other rebuilds an event from one complete message.
 * Neither keeps state between calls. A message either becomes a whole result or is turned down,
 * with 0 in one direction and false in the other.
 */
#include "emulation/SequencerEvents.h"

#include <cstring>

namespace kiv::emulation
{
int midiBytesOf (const snd_seq_event_t& e, unsigned char* out)
{
    switch (e.type)
    {
        case SND_SEQ_EVENT_CLOCK: out[0] = 0xf8; return 1;
        case SND_SEQ_EVENT_START: out[0] = 0xfa; return 1;
        case SND_SEQ_EVENT_CONTINUE: out[0] = 0xfb; return 1;
        case SND_SEQ_EVENT_STOP: out[0] = 0xfc; return 1;
        case SND_SEQ_EVENT_NOTEON:
        case SND_SEQ_EVENT_NOTEOFF:
            // Masking the channel to four bits keeps it out of the message kind in the upper half:
            // a note-on for channel 2 becomes 0x92.
            out[0] = (unsigned char) ((e.type == SND_SEQ_EVENT_NOTEON ? 0x90 : 0x80) | (e.data.note.channel & 0x0f));
            out[1] = (unsigned char) (e.data.note.note & 0x7f);
            out[2] = (unsigned char) (e.data.note.velocity & 0x7f);
            return 3;
        case SND_SEQ_EVENT_CONTROLLER:
            out[0] = (unsigned char) (0xb0 | (e.data.control.channel & 0x0f));
            out[1] = (unsigned char) (e.data.control.param & 0x7f);
            out[2] = (unsigned char) (e.data.control.value & 0x7f);
            return 3;
        case SND_SEQ_EVENT_PGMCHANGE:
            out[0] = (unsigned char) (0xc0 | (e.data.control.channel & 0x0f));
            out[1] = (unsigned char) (e.data.control.value & 0x7f);
            return 2;
        case SND_SEQ_EVENT_PITCHBEND:
        {
            // The sequencer keeps a bend centred on 0; on the wire it is centred on 8192.
            const int wire = e.data.control.value + 8192;
            // Bends of -8192 to 8191 map to 0 to 16383, the 14 bits two data bytes can hold.
            // Anything outside is refused rather than wrapped into a different bend.
            if (wire < 0 || wire > 16383)
                return 0;
            out[0] = (unsigned char) (0xe0 | (e.data.control.channel & 0x0f));
            out[1] = (unsigned char) (wire & 0x7f);
            // The range check above leaves at most 127 here, so no mask is needed.
            out[2] = (unsigned char) (wire >> 7);
            return 3;
        }
        default: return 0;
    }
}

bool sequencerEventOf (const unsigned char* data, int size, snd_seq_event_t& e)
{
    // Clears the whole event first, so fields not set below are zero. This also happens when the
    // message is then refused.
    std::memset (&e, 0, sizeof e);
    if (size == 1)
    {
        switch (data[0])
        {
            case 0xf8: e.type = SND_SEQ_EVENT_CLOCK; return true;
            case 0xfa: e.type = SND_SEQ_EVENT_START; return true;
            case 0xfb: e.type = SND_SEQ_EVENT_CONTINUE; return true;
            case 0xfc: e.type = SND_SEQ_EVENT_STOP; return true;
            default: return false;
        }
    }

    const int kind = data[0] & 0xf0;
    const auto channel = (unsigned char) (data[0] & 0x0f);
    if (size == 2 && kind == 0xc0)
    {
        e.type = SND_SEQ_EVENT_PGMCHANGE;
        e.data.control = { channel, {}, 0, data[1] };
        return true;
    }
    if (size != 3)
        return false;
    if (kind == 0x90 || kind == 0x80)
    {
        // The status byte alone decides: a note-on with velocity 0 stays a note-on.
        e.type = kind == 0x90 ? SND_SEQ_EVENT_NOTEON : SND_SEQ_EVENT_NOTEOFF;
        e.data.note = { channel, data[1], data[2], 0, 0 };
        return true;
    }
    if (kind == 0xb0 || kind == 0xe0)
    {
        e.type = kind == 0xb0 ? SND_SEQ_EVENT_CONTROLLER : SND_SEQ_EVENT_PITCHBEND;
        // A bend's low seven bits come first: bytes 0 and 64 give 64 * 128 = 8192, which becomes
        // 0, the centre.
        e.data.control = { channel, {}, kind == 0xb0 ? data[1] : 0u,
                           kind == 0xb0 ? (int) data[2] : (data[1] | (data[2] << 7)) - 8192 };
        return true;
    }
    return false;
}
} // namespace kiv::emulation
