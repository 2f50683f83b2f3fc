#pragma once

#include <vector>

namespace kiv
{
/** One complete MIDI message with its status byte (never running status). */
using Message = std::vector<unsigned char>;

/** An ordered list of messages, sent in this order. */
using MessageList = std::vector<Message>;

/** Builds the KIV 16/3's remote-control messages for one setting of one row.

    Every message travels on the device's remote channel. Two-message commands are a
    row select (program change row - 1) followed by a command code on the same status
    byte. Values that have nothing to send give an empty list. Encoders hold no state
    besides the channel and are made on the stack for each use.
*/
struct Encoder
{
    int remote = 16; ///< the device's remote-control channel, 1..16 (others are clamped)

    MessageList rowOn (int row, bool on) const;
    MessageList step (int row, int step, bool on) const;
    MessageList mode (int row, int mode) const;   ///< the row's direction
    MessageList event (int row, int event) const; ///< the row's sound
    MessageList first (int row, int step) const;
    MessageList last (int row, int step) const;
    MessageList channel (int row, int channel) const;

    /** The row's synthesizer sound: one control change, nothing for prog <= 0. */
    MessageList synthSound (int row, int prog) const;

    unsigned char programStatus() const;
    unsigned char controlStatus() const;
};
} // namespace kiv
