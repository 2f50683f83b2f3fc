#include "device/Encoder.h"
#include "device/DeviceFacts.h"

#include <algorithm>

namespace kiv
{
namespace
{
unsigned char dataByte (int value) { return static_cast<unsigned char> (std::clamp (value, 0, 127)); }

// A row far outside 1..3 can't come from a real parameter; its controller number
// is simply wrapped to a byte (unsigned arithmetic, so nothing overflows).
unsigned char rowController (int row, int base)
{
    return static_cast<unsigned char> ((static_cast<unsigned int> (row) + static_cast<unsigned int> (base)) & 0xffu);
}

// Keeps the sum with a command offset inside int; dataByte() then limits it to 0..127
// exactly as an unbounded sum would be.
int clampedStep (int stepNumber) { return std::clamp (stepNumber, -1000, 1000); }

int remoteIndex (int remote) { return std::clamp (remote, 1, 16) - 1; }
} // namespace

unsigned char Encoder::programStatus() const { return static_cast<unsigned char> (0xC0 + remoteIndex (remote)); }

unsigned char Encoder::controlStatus() const { return static_cast<unsigned char> (0xB0 + remoteIndex (remote)); }

// The device takes a row command as two program changes: the row number (0-based)
// selects the row, the second program number says what to set on it.
static MessageList rowCommand (const Encoder& e, int row, int command)
{
    const auto status = e.programStatus();
    return { { status, dataByte (std::max (row, 1) - 1) }, { status, dataByte (command) } };
}

static MessageList controlChange (const Encoder& e, int row, int controllerBase, int value)
{
    return { { e.controlStatus(), rowController (row, controllerBase), dataByte (value) } };
}

MessageList Encoder::rowOn (int row, bool on) const { return rowCommand (*this, row, on ? 3 : 4); }

MessageList Encoder::step (int row, int stepNumber, bool on) const
{
    return rowCommand (*this, row, clampedStep (stepNumber) + 15 + (on ? 0 : 16));
}

MessageList Encoder::mode (int row, int directionIndex) const
{
    if (directionIndex >= Forward && directionIndex <= RandomStep)
        return rowCommand (*this, row, directionIndex + 7);

    // The other directions share one controller per row; each takes the middle of
    // its 8-wide value band so the device reads it unambiguously.
    if (directionIndex >= BounceNoRepeat && directionIndex <= NoteStepLast)
        return controlChange (*this, row, 18, directionIndex * 8 - 4);

    return {};
}

MessageList Encoder::event (int row, int soundIndex) const
{
    if (soundIndex >= FirstControllerSound && soundIndex <= LastSound)
        return rowCommand (*this, row, soundIndex + 63);

    if (soundIndex >= FirstNoteSound && soundIndex < FirstControllerSound)
        return rowCommand (*this, row, soundIndex + 111);

    return {};
}

MessageList Encoder::first (int row, int stepNumber) const
{
    return rowCommand (*this, row, clampedStep (stepNumber) + 47);
}

MessageList Encoder::last (int row, int stepNumber) const
{
    return rowCommand (*this, row, clampedStep (stepNumber) + 63);
}

MessageList Encoder::channel (int row, int channelNumber) const
{
    if (channelNumber <= 0)
        return {};

    // Channels above 16 don't exist; the value saturates at the top of the byte.
    return controlChange (*this, row, 21, std::min (std::min (channelNumber, 17) * 8 - 4, 127));
}

MessageList Encoder::synthSound (int row, int prog) const
{
    if (prog <= 0)
        return {};

    return controlChange (*this, row, 27, std::min (prog - 1, 127));
}
} // namespace kiv
