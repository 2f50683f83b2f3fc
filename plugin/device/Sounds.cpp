/*
 * Maps a sound index to the controller and signature its messages carry, and a played message back
 * to a knob position.
 */
#include "device/Sounds.h"

#include <algorithm>

#include <cstddef>

namespace kiv
{
const std::array<int, 32>& ccList()
{
    static const std::array<int, 32> list { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                            16, 17, 18, 19, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 84 };
    return list;
}

int soundController (int sound) noexcept
{
    // The kind check keeps the index within 0..31: sound 37 reads entry 20, controller 64.
    return soundKind (sound) == MessageKind::Control ? ccList()[(std::size_t) (sound - FirstControllerSound)] : -1;
}

int soundSignature (int sound) noexcept
{
    const auto kind = soundKind (sound);
    // The -1 that non-controller sounds get here is dropped, as signatureOf adds data1 only for
    // Control.
    return kind == MessageKind::None ? 0 : signatureOf (kind, soundController (sound));
}
float knobValue (int sound, MessageKind kind, int data1, int data2) noexcept
{
    double v = 0.0;
    switch (kind)
    {
        case MessageKind::Note: v = (data1 - 36) / (12.0 * noteOctaves (sound)); break;
        case MessageKind::Control: v = data2 / 127.0; break;
        // data1 holds the low seven bits; a centred bend (0, 64) gives 8192 / 16383, just over
        // 0.5.
        case MessageKind::PitchBend: v = (data2 * 128 + data1) / 16383.0; break;
        case MessageKind::Program: v = data1 / 127.0; break;
        case MessageKind::None: break;
    }
    // Notes below 36 or beyond the sound's octaves land on the nearer end.
    return (float) std::clamp (v, 0.0, 1.0);
}
} // namespace kiv
