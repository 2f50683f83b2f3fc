#include "device/Sounds.h"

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
    return soundKind (sound) == MessageKind::Control ? ccList()[(std::size_t) (sound - FirstControllerSound)] : -1;
}

int soundSignature (int sound) noexcept
{
    const auto kind = soundKind (sound);
    return kind == MessageKind::None ? 0 : signatureOf (kind, soundController (sound));
}
} // namespace kiv
