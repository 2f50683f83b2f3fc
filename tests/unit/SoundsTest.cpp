#include "device/Sounds.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
// The sender, the input analysis and the editor all read a sound index through these;
// a landmark off by one would make a row match another sound's messages.
TEST (Sounds, EachSoundPlaysItsKindOfMessage)
{
    const struct
    {
        int sound;
        MessageKind kind;
        int controller, signature, octaves;
    } cases[] = {
        { KeepSound, MessageKind::None, -1, 0, 5 },
        { 1, MessageKind::Note, -1, 0x100, 1 },
        { 5, MessageKind::Note, -1, 0x100, 5 },
        { 6, MessageKind::Note, -1, 0x100, 1 },
        { 10, MessageKind::Note, -1, 0x100, 5 },
        { 11, MessageKind::PitchBend, -1, 0x300, 5 },
        { 13, MessageKind::PitchBend, -1, 0x300, 5 },
        { 14, MessageKind::Program, -1, 0x400, 5 },
        { 15, MessageKind::None, -1, 0, 5 },
        { 16, MessageKind::None, -1, 0, 5 },
        { 17, MessageKind::Control, 0, 0x200, 5 },
        { 36, MessageKind::Control, 19, 0x200 + 19, 5 },
        { 37, MessageKind::Control, 64, 0x200 + 64, 5 },
        { 48, MessageKind::Control, 84, 0x200 + 84, 5 },
        { 49, MessageKind::None, -1, 0, 5 },
        { -1, MessageKind::None, -1, 0, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sound);
        EXPECT_EQ (soundKind (c.sound), c.kind);
        EXPECT_EQ (soundController (c.sound), c.controller);
        EXPECT_EQ (soundSignature (c.sound), c.signature);
        EXPECT_EQ (noteOctaves (c.sound), c.octaves);
        EXPECT_EQ (soundSteersRowOne (c.sound), c.sound == 15 || c.sound == 16);
    }
}

// What the editor reads back out of a heard channel's signature must be what the
// analysis put in for that message, for every sound a row can have.
TEST (Sounds, SignatureGivesBackItsKindAndController)
{
    for (int sound = KeepSound; sound <= LastSound; ++sound)
    {
        SCOPED_TRACE (sound);
        const int signature = soundSignature (sound);
        EXPECT_EQ (signatureKind (signature), soundKind (sound));
        if (soundKind (sound) == MessageKind::Control)
        {
            EXPECT_EQ (signatureController (signature), soundController (sound));
        }
        EXPECT_EQ (signatureOf (soundKind (sound), soundController (sound)), signature);
    }

    EXPECT_EQ (signatureKind (0x500), MessageKind::None);
    EXPECT_EQ (signatureKind (-0x100), MessageKind::None);
}
} // namespace
