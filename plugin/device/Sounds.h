#pragma once

#include <array>

// What a row's sound index plays, and the messages the device sends back for it: the one
// place the plug-in reads sound indexes, message kinds and channel signatures from. The
// sender encodes the indexes, the input analysis matches what arrives against them, the
// editor words them; all of them ask here.
//
// Pure: callable from any thread.

namespace kiv
{
/** The sound choices, as indexes of eventNames() and as the device numbers them. */
enum Sound : int
{
    KeepSound = 0,              ///< the device's own setting: could be anything
    FirstNoteSound = 1,         ///< 1..5: notes over 1..5 octaves
    FirstTransposableSound = 6, ///< 6..10: the same, transposed by notes sent to the row's channel
    LastNoteSound = 10,
    BendUpAndDown = 11, ///< 11..13: pitch bend
    BendUp = 12,
    BendDown = 13,
    ProgramSound = 14,
    PicksRowOneChannel = 15,   ///< steers row 1's channel, sounds nothing itself
    TransposesRowOne = 16,     ///< steers row 1's notes, sounds nothing itself
    FirstControllerSound = 17, ///< 17..48: controllers, ccList()[sound - FirstControllerSound]
    LastSound = 48
};

/** The kind of a message the device plays, as the input analysis reads it. The values
    are what the heard rows publish as a row's last kind. */
enum class MessageKind : int
{
    None = 0,
    Note = 1,
    Control = 2,
    PitchBend = 3,
    Program = 4
};

/** The 32 controller numbers behind sounds 17..48. */
const std::array<int, 32>& ccList();

/** Sounds 15 and 16 make a row steer row 1 (its channel, its transposition) instead of
    playing: such a row sends nothing to follow. */
constexpr bool soundSteersRowOne (int sound) noexcept
{
    return sound == PicksRowOneChannel || sound == TransposesRowOne;
}

/** The kind of message a sound plays: None for the device's own sound (it could be any)
    and for the two that steer row 1. */
constexpr MessageKind soundKind (int sound) noexcept
{
    if (sound >= FirstNoteSound && sound <= LastNoteSound)
        return MessageKind::Note;
    if (sound >= BendUpAndDown && sound <= BendDown)
        return MessageKind::PitchBend;
    if (sound == ProgramSound)
        return MessageKind::Program;
    if (sound >= FirstControllerSound && sound <= LastSound)
        return MessageKind::Control;
    return MessageKind::None;
}

/** The controller number a controller sound (17..48) sends, else -1. */
int soundController (int sound) noexcept;

/** How many octaves above low C (MIDI 36) a note sound's knob spans: 1..5 for sounds
    1..10; the widest, 5, for any other (a kept sound may be notes of any range). */
constexpr int noteOctaves (int sound) noexcept
{
    if (sound >= FirstNoteSound && sound < FirstTransposableSound)
        return sound;
    if (sound >= FirstTransposableSound && sound <= LastNoteSound)
        return sound - FirstTransposableSound + 1;
    return 5;
}

/** A channel's signature: what tells the messages of one sound from another's on one
    channel, kind x 256 plus the controller for a controller message. 0 for no message. */
constexpr int signatureOf (MessageKind kind, int data1) noexcept
{
    return static_cast<int> (kind) * 256 + (kind == MessageKind::Control ? data1 : 0);
}

/** The kind a signature was made from; None for 0 and anything no message makes. */
constexpr MessageKind signatureKind (int signature) noexcept
{
    const int kind = signature >> 8;
    return kind >= 1 && kind <= 4 && signature >= 0 ? static_cast<MessageKind> (kind) : MessageKind::None;
}

/** The controller of a controller message's signature. */
constexpr int signatureController (int signature) noexcept { return signature % 256; }

/** The value of a step's knob, 0..1, from the message the device played for it: a note
    over the sound's octaves above low C, a controller or program over 0..127, a bend over
    its 14 bits. */
float knobValue (int sound, MessageKind kind, int data1, int data2) noexcept;

/** How many different messages a step of this sound can play: notes over its octaves
    (one more than the semitones), 128 otherwise. Two steps play the same by chance once
    in that many. */
constexpr int valuesOf (int sound, MessageKind kind) noexcept
{
    return kind == MessageKind::Note ? 12 * noteOctaves (sound) + 1 : 128;
}

/** The signature of the messages a row with this sound plays: 0x100 notes (1..10), 0x300
    pitch bend (11..13), 0x400 program change (14), 0x200 + the controller (17..48); 0 for
    the device's own sound (0) and for the two that steer row 1 and play nothing (15, 16). */
int soundSignature (int sound) noexcept;
} // namespace kiv
