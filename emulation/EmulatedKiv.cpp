/*
 * Emulates a step sequencer with several rows, in time supplied by its callers. Pulses come from
 * incoming clock bytes through receive() or from its own clock through advance(); each one moves
 * the rows outside the chain singly and the chain as one player, then turns the steps reached into
 * timed MIDI messages. Settings change through remote messages or the setters and are read afresh
 * as steps are taken. State is guarded by one lock, and a second, taken before it, keeps the
 * messages in order while they are delivered after the first is released.
 */
#include "emulation/EmulatedKiv.h"
#include "midi/ListeningTrace.h"

#include <algorithm>
#include <cmath>

namespace kiv::emulation
{
namespace
{
// The controllers the device plays for its sounds 17..48, in the order of its sound list.
constexpr std::array<int, 32> deviceControllers { 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                  16, 17, 18, 19, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 84 };

constexpr int noteVelocity = 100;
constexpr int lowestNote = 36;

// Directions, in the device's numbering.
constexpr int forward = 1, backward = 2, bounce = 3, randomStep = 4, bounceNoRepeat = 5, playOnce = 6, chained = 7,
              holdOne = 8, firstNoteStep = 9, lastNoteStep = 13;

// Sounds, in the device's numbering (1..5 and 6..10 are the note ranges).
constexpr int lastNoteSound = 10, bendBoth = 11, bendUp = 12, bendDown = 13, programSound = 14, picksRow1Channel = 15,
              transposesRow1 = 16, firstControllerSound = 17, lastSound = 48;

bool validRow (int row) { return row >= 1 && row <= EmulatedKiv::numRows; }
bool validStep (int step) { return step >= 1 && step <= EmulatedKiv::numSteps; }
// The two ends may be set either way round: first 12 and last 5 play steps 5 to 12. The direction
// alone decides which way the row walks.
int lowEnd (const EmulatedKiv::RowSettings& s) { return std::min (s.first, s.last); }
int highEnd (const EmulatedKiv::RowSettings& s) { return std::max (s.first, s.last); }
// Such rows send nothing themselves; their knobs set the channel or the transposition of row 1.
bool steers (int sound) { return sound == picksRow1Channel || sound == transposesRow1; }

// Maps 0..127 onto 0..range with both ends exact: knob 64 over a range of 24 is 12.09, rounded to
// 12.
int scaled (int knob, int range) { return (int) std::lround (knob * (double) range / 127.0); }
} // namespace

bool EmulatedKiv::RowSettings::operator== (const RowSettings& o) const
{
    return on == o.on && steps == o.steps && first == o.first && last == o.last && direction == o.direction
        && sound == o.sound && channel == o.channel && synthSound == o.synthSound && pulsesPerStep == o.pulsesPerStep;
}

EmulatedKiv::EmulatedKiv()
{
    for (int r = 0; r < numRows; ++r)
        rows[(size_t) r].channel = r + 1;
}

//==============================================================================
void EmulatedKiv::receive (const unsigned char* data, int size, double nowMs)
{
    if (data == nullptr || size < 1)
        return;

    // Held until delivery is done, so that messages made on two threads leave in the order they
    // were made. The state lock is released before that, so onSend may ask the device for its
    // state, but it must not call receive(), advance() or setOwnClock(), which would wait for this
    // lock.
    std::lock_guard<std::mutex> order (deliveryLock);
    Outbox out;
    {
        std::lock_guard<std::mutex> l (lock);

        if (! trafficAllowed())
            return;

        const unsigned char status = data[0];

        if (status >= 0xF8)
        {
            handleRealtime (status, nowMs, out);
        }
        else if (status >= 0x80 && status < 0xF0 && size >= 2)
        {
            const int channel = (status & 0x0F) + 1;
            const int kind = status & 0xF0;

            // On the remote channel, program changes and controllers are settings. Notes there can
            // still step a row, and a note-on with velocity 0 is a note-off and moves nothing.
            if (channel == remote && (kind == 0xC0 || kind == 0xB0))
                handleRemote (data, size);
            else if (kind == 0x90 && size >= 3 && data[2] != 0)
                handleNoteStep (channel, nowMs, out);
        }
    }
    deliver (out);
}

// Plays the pulses due up to nowMs, each stamped with its own due time, so a late or rare call
// loses none. At 120 BPM a first call 50 ms after the start plays those at 0, 20.83 and 41.67 ms.
void EmulatedKiv::advance (double nowMs)
{
    std::lock_guard<std::mutex> order (deliveryLock);
    Outbox out;
    {
        std::lock_guard<std::mutex> l (lock);

        if (! ownClock || ! poweredOn || ! isRunning)
            return;

        while (nextOwnPulseMs <= nowMs)
        {
            // The clock byte goes in ahead of the pulse's answers, so a listener can match them to
            // it.
            if (clockOut && trafficAllowed())
                out.push_back ({ { 0xF8 }, nextOwnPulseMs });

            pulse (nextOwnPulseMs, out);
            nextOwnPulseMs += ownPulseMs;
        }
    }
    deliver (out);
}

//==============================================================================
void EmulatedKiv::handleRemote (const unsigned char* data, int size)
{
    const int kind = data[0] & 0xF0;

    if (kind == 0xC0)
    {
        const int value = data[1] & 0x7F;

        // The lowest program numbers select a row, the others command the selected one. The
        // selection outlasts a command, so several may follow one select; a command before any
        // select is only counted as ignored.
        if (value < numRows)
            selected = value + 1;
        else if (selected == 0)
            ++ignored;
        else
            handleCommand (value);
        return;
    }

    if (size < 3)
    {
        ++ignored;
        return;
    }

    const int controller = data[1] & 0x7F;
    const int value = data[2] & 0x7F;
    // Eight neighbouring values share a band from 1 to 16: value 20 gives 3. Directions end at 13,
    // so for them values from 104 up are ignored.
    const int band = value / 8 + 1;

    if (controller >= 19 && controller <= 21 && band <= lastNoteStep)
        rows[(size_t) (controller - 19)].direction = band;
    else if (controller >= 22 && controller <= 24)
        rows[(size_t) (controller - 22)].channel = band;
    else if (controller >= 28 && controller <= 30)
        rows[(size_t) (controller - 28)].synthSound = value;
    else
        ++ignored;
}

// Needs a selected row, which handleRemote() checks; with selected at 0 the index below would fall
// outside the rows.
void EmulatedKiv::handleCommand (int code)
{
    RowSettings& s = rows[(size_t) (selected - 1)];

    // Each range of codes is shifted onto its setting: 16 switches step 1 on and 32 switches it
    // off, 48 and 64 put the first and last step at 1, 80 to 111 choose sounds 17 to 48, and 112
    // to 127 sounds 1 to 16. Codes in the gaps, such as 5 or 12, count as ignored.
    if (code == 3 || code == 4)
        s.on = (code == 3);
    else if (code >= 8 && code <= 11)
        s.direction = code - 7;
    else if (code >= 16 && code <= 31)
        s.steps[(size_t) (code - 16)] = true;
    else if (code >= 32 && code <= 47)
        s.steps[(size_t) (code - 32)] = false;
    else if (code >= 48 && code <= 63)
        s.first = code - 47;
    else if (code >= 64 && code <= 79)
        s.last = code - 63;
    else if (code >= 80 && code <= 111)
        s.sound = code - 63;
    else if (code >= 112 && code <= 127)
        s.sound = code - 111;
    else
        ++ignored;
}

// Moves the rows that step on notes of this channel. It does not ask whether the clock runs, so
// they can be played while the device is stopped, and it leaves the pulse count alone.
void EmulatedKiv::handleNoteStep (int channel, double nowMs, Outbox& out)
{
    const auto chain = chainLocked();
    std::vector<std::pair<int, int>> sounding;

    for (int r = 1; r <= numRows; ++r)
    {
        const RowSettings& s = rows[(size_t) (r - 1)];

        if (s.direction < firstNoteStep || s.direction > lastNoteStep || s.channel != channel || inList (chain, r))
            continue;

        Walker& w = walkers[(size_t) (r - 1)];
        // Directions 9 to 13 walk like 1 to 5, so taking 8 off lets both kinds share moveWalker().
        if (! moveWalker (w, s.direction - 8, lowEnd (s), highEnd (s)))
            continue;

        RowPlay& p = plays[(size_t) (r - 1)];
        p.currentStep = w.pos;
        p.playing = true;
        ++p.stepsWalked;
        sounding.emplace_back (r, w.pos);
    }

    // Sent together once all rows have moved, so a steering row affects row 1 on the same note.
    emit (sounding, nowMs, out);
}

void EmulatedKiv::handleRealtime (unsigned char status, double nowMs, Outbox& out)
{
    if (ownClock)
        return;

    // Passed on before the pulse is played, so the byte precedes the answers to it.
    if (clockOut && (status == 0xF8 || status == 0xFA || status == 0xFB || status == 0xFC))
        out.push_back ({ { status }, nowMs });

    switch (status)
    {
        case 0xFA:
            // Start goes back to the beginning, and the first clock byte after it plays the first
            // step. Continue sets the flag alone and so picks up where Stop left the walkers.
            start();
            isRunning = true;
            break;
        case 0xFB: isRunning = true; break;
        case 0xFC:
            isRunning = false;
            for (auto& p : plays)
                p.playing = false;
            break;
        case 0xF8:
            if (isRunning)
                pulse (nowMs, out);
            break;
        default: break;
    }
}

//==============================================================================
void EmulatedKiv::start()
{
    // A walker at position 0 has not played yet, and a steered channel of 0 leaves row 1 on its
    // own. Taking the present chain as the last one keeps the first pulse from seeing a change.
    pulseIndex = 0;
    walkers = {};
    chainWalker = {};
    plays = {};
    lastChain = chainLocked();
    steeredChannel = 0;
    transpose = 0;
}

void EmulatedKiv::pulse (double nowMs, Outbox& out)
{
    // Compared here rather than in the setters, since a remote message can alter the chain too.
    // Players are realigned before any of them steps.
    const auto chain = chainLocked();
    if (chain != lastChain)
    {
        resyncPlayers (chain);
        lastChain = chain;
    }

    std::vector<std::pair<int, int>> sounding;

    for (int r = 1; r <= numRows; ++r)
        if (! inList (chain, r))
            stepRow (r, sounding);

    if (! chain.empty())
        stepChain (chain, sounding);

    emit (sounding, nowMs, out);
    // Raised last, so the first pulse after Start counts as 0 and is a step for rows of any
    // length.
    ++pulseIndex;
}

// Moves one row if a step is due on this pulse. With CountsFromStart the place follows from the
// pulse count; otherwise, and for rows stepped by notes, the row's walker carries its timer and
// place along.
void EmulatedKiv::stepRow (int row, std::vector<std::pair<int, int>>& sounding)
{
    const RowSettings& s = rows[(size_t) (row - 1)];
    Walker& w = walkers[(size_t) (row - 1)];

    if (model == WalkModel::CountsFromStart && s.direction < firstNoteStep)
    {
        // With 6 pulses a step this lets pulses 0, 6 and 12 through.
        if (pulseIndex % std::max (1, s.pulsesPerStep) != 0)
            return;
        RowPlay& p = plays[(size_t) (row - 1)];
        int pos = 0;
        if (! countedStep (row, pos))
        {
            p.playing = false;
            return;
        }
        p.currentStep = pos;
        p.playing = true;
        ++p.stepsWalked;
        sounding.emplace_back (row, pos);
        return;
    }

    // The step timer runs for note-step rows too, so a row switched back to the clock
    // lands on the same grid as the others.
    if (w.pulsesLeft > 0)
    {
        --w.pulsesLeft;
        return;
    }
    // At 6 pulses a step this sets 5, the next five pulses count it down, and the sixth moves the
    // row.
    w.pulsesLeft = std::max (1, s.pulsesPerStep) - 1;

    if (s.direction >= firstNoteStep)
        return;

    RowPlay& p = plays[(size_t) (row - 1)];
    if (! moveWalker (w, s.direction, lowEnd (s), highEnd (s)))
    {
        p.playing = false;
        return;
    }

    p.currentStep = w.pos;
    p.playing = true;
    ++p.stepsWalked;
    sounding.emplace_back (row, w.pos);
}

// Moves the chain as one player, at the step length of its first row, whatever the other rows have
// set. Rows play from low end to high end whatever their own direction: with row 1 on steps 1 to 4
// and row 2 on 3 to 5 it goes 1 2 3 4, 3 4 5, and round again.
void EmulatedKiv::stepChain (const std::vector<int>& chain, std::vector<std::pair<int, int>>& sounding)
{
    Walker& w = chainWalker;
    const int leaderPulses = std::max (1, rows[(size_t) (chain.front() - 1)].pulsesPerStep);

    if (model == WalkModel::CountsFromStart)
    {
        if (pulseIndex % leaderPulses != 0 || ! countedChainStep (chain, w.member, w.pos))
            return;
    }
    else if (w.pulsesLeft > 0)
    {
        --w.pulsesLeft;
        return;
    }
    else if (w.pos == 0)
    {
        w.member = 0;
        w.pos = lowEnd (rows[(size_t) (chain[0] - 1)]);
    }
    else
    {
        // The member is an index into the list, which holds because pulse() restarts the chain's
        // walker when the list changes.
        const RowSettings& current = rows[(size_t) (chain[(size_t) w.member] - 1)];
        if (w.pos >= highEnd (current))
        {
            w.member = (w.member + 1) % (int) chain.size();
            w.pos = lowEnd (rows[(size_t) (chain[(size_t) w.member] - 1)]);
        }
        else
        {
            // A low end raised past the playhead pulls it along: from step 3, with the low end now
            // at 8, the next step is 8.
            w.pos = std::max (w.pos + 1, lowEnd (current));
        }
    }

    const int playingRow = chain[(size_t) w.member];
    w.pulsesLeft = leaderPulses - 1;

    // One member plays at a time; the others show step 0.
    for (int r : chain)
    {
        RowPlay& p = plays[(size_t) (r - 1)];
        p.playing = (r == playingRow);
        p.currentStep = p.playing ? w.pos : 0;
    }
    ++plays[(size_t) (playingRow - 1)].stepsWalked;
    sounding.emplace_back (playingRow, w.pos);
}

// Works out a row's step from the pulses since Start, without a remembered place, so changed ends
// or step lengths act as if they had been set from the beginning. Pulse 27 at 6 pulses a step is
// step count 4. Returns false once a play-once row is through.
bool EmulatedKiv::countedStep (int row, int& pos)
{
    const RowSettings& s = rows[(size_t) (row - 1)];
    const int64_t k = pulseIndex / std::max (1, s.pulsesPerStep); // steps since Start
    const int lo = lowEnd (s), hi = highEnd (s);
    const int64_t len = hi - lo + 1;
    int64_t offset = 0;

    switch (s.direction)
    {
        // Four steps give the offsets 3, 2, 1, 0.
        case backward: offset = len - 1 - k % len; break;
        case bounce:
        {
            // Four steps make a round of eight: 0 1 2 3 3 2 1 0.
            const int64_t m = k % (2 * len); // each end step twice
            offset = m < len ? m : 2 * len - 1 - m;
            break;
        }
        case bounceNoRepeat:
        {
            // Four steps make a round of six: 0 1 2 3 2 1. A single step would make a round of 0,
            // which can't divide, hence the 1.
            const int64_t round = len == 1 ? 1 : 2 * len - 2;
            const int64_t m = k % round;
            offset = m < len ? m : round - m;
            break;
        }
        // The count plays no part here: each call draws anew.
        case randomStep: offset = std::uniform_int_distribution<int> (0, (int) len - 1) (random); break;
        case playOnce:
            if (k >= len)
                return false; // silent until the next Start
            offset = k;
            break;
        case holdOne: offset = 0; break;
        default: offset = k % len; break; // forward, and a chain of one row
    }
    pos = lo + (int) offset;
    return true;
}

// Lays the rows' ranges end to end and finds the step count in them. Steps 1 to 4 and then 3 to 5
// make seven; count 5 passes the four of the first row, leaves 1 and lands on step 4 of the
// second. The chain must not be empty.
bool EmulatedKiv::countedChainStep (const std::vector<int>& chain, int& member, int& pos)
{
    const int64_t k = pulseIndex / std::max (1, rows[(size_t) (chain.front() - 1)].pulsesPerStep);
    int64_t total = 0;
    for (int r : chain)
        total += highEnd (rows[(size_t) (r - 1)]) - lowEnd (rows[(size_t) (r - 1)]) + 1;

    int64_t j = k % total;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const RowSettings& s = rows[(size_t) (chain[i] - 1)];
        const int64_t len = highEnd (s) - lowEnd (s) + 1;
        if (j < len)
        {
            member = (int) i;
            pos = lowEnd (s) + (int) j;
            return true;
        }
        j -= len;
    }
    // Not reached, as j starts below the sum of the lengths taken off it.
    return false;
}

// Moves a walker one step within lo..hi, from where it stands rather than from the pulse count.
// False means that a play-once row has ended and nothing sounds.
bool EmulatedKiv::moveWalker (Walker& w, int direction, int lo, int hi)
{
    const bool fresh = (w.pos == 0);
    // The ends may have been moved since the last step. Most directions then begin again at their
    // starting end.
    const bool outside = w.pos < lo || w.pos > hi;

    switch (direction)
    {
        case backward:
            w.pos = (fresh || outside || w.pos == lo) ? hi : w.pos - 1;
            w.heading = -1; // a bounce set up next goes on the way it went
            break;

        // Steps 1 to 4 go 1 2 3 4 4 3 2 1 1: at an end the heading turns and the place stays for
        // one step.
        case bounce:
            if (fresh || outside)
            {
                w.pos = lo;
                w.heading = 1;
            }
            else if (w.pos + w.heading > hi)
                w.heading = -1; // the top step plays a second time
            else if (w.pos + w.heading < lo)
                w.heading = 1; // and so does the bottom one
            else
                w.pos += w.heading;
            break;

        case bounceNoRepeat:
            if (fresh || outside)
            {
                w.pos = lo;
                w.heading = 1;
                break;
            }
            if (w.pos + w.heading > hi)
                w.heading = -1;
            else if (w.pos + w.heading < lo)
                w.heading = 1;
            // Here the turn and the move fall on the same step, so 1 to 4 go 1 2 3 4 3 2 1 2. The
            // clamp keeps a range of one step in place.
            w.pos = std::clamp (w.pos + w.heading, lo, hi);
            break;

        case randomStep: w.pos = std::uniform_int_distribution<int> (lo, hi) (random); break;

        case playOnce:
            if (w.finished)
                return false;
            if (fresh || w.pos < lo)
                w.pos = lo;
            else if (w.pos >= hi)
            {
                // Set on the step after the last one, which has then had its full length. It stays
                // set until the walker is replaced, by Start or by a change of the chain that
                // involves the row.
                w.finished = true;
                return false;
            }
            else
                ++w.pos;
            break;

        case holdOne: w.pos = lo; break;

        case forward:
        case chained: // a chain of one row loops on its own
        default:
            w.pos = (fresh || outside || w.pos == hi) ? lo : w.pos + 1;
            w.heading = 1;
            break;
    }
    return true;
}

// Gives rows that joined or left the chain new walkers, and restarts the chain from its first row.
// It compares with lastChain, so pulse() must update that afterwards.
void EmulatedKiv::resyncPlayers (const std::vector<int>& chain)
{
    auto alignedWalker = [this] (int row) {
        Walker w;
        const int pulses = std::max (1, rows[(size_t) (row - 1)].pulsesPerStep);
        // Pulses until the next multiple of the step length, counted from Start: at pulse 14 with
        // 6 a step it is 4, so the row moves at pulse 18; at pulse 12 it is 0 and the row moves at
        // once.
        w.pulsesLeft = (int) ((pulses - pulseIndex % pulses) % pulses);
        return w;
    };

    for (int r = 1; r <= numRows; ++r)
    {
        if (inList (chain, r) == inList (lastChain, r))
            continue;

        walkers[(size_t) (r - 1)] = alignedWalker (r);
        plays[(size_t) (r - 1)].currentStep = 0;
        plays[(size_t) (r - 1)].playing = false;
    }

    if (! chain.empty())
        chainWalker = alignedWalker (chain.front());
}

//==============================================================================
void EmulatedKiv::emit (const std::vector<std::pair<int, int>>& sounding, double nowMs, Outbox& out)
{
    // Steering rows act first, so that row 1's step on the same pulse already follows them.
    for (const auto& [row, step] : sounding)
    {
        const RowSettings& s = rows[(size_t) (row - 1)];
        // A steering step that is switched off changes nothing, so the last channel or
        // transposition stays in force.
        if (! steers (s.sound) || ! s.on || ! s.steps[(size_t) (step - 1)])
            continue;

        // Knob 127 picks channel 16. As a transposition, knobs 0, 64 and 127 give -12, 0 and +12
        // semitones.
        const int k = knobs[(size_t) (row - 1)][(size_t) (step - 1)];
        if (s.sound == picksRow1Channel)
            steeredChannel = 1 + k / 8;
        else
            transpose = scaled (k, 24) - 12;
    }

    for (const auto& [row, step] : sounding)
    {
        const RowSettings& s = rows[(size_t) (row - 1)];
        if (! steers (s.sound) && s.on && s.steps[(size_t) (step - 1)])
            emitStep (row, step, nowMs, out);
    }
}

void EmulatedKiv::emitStep (int row, int step, double nowMs, Outbox& out)
{
    const RowSettings& s = rows[(size_t) (row - 1)];
    const int k = knobs[(size_t) (row - 1)][(size_t) (step - 1)];
    // Steering reaches row 1 alone; the other rows keep their own channel.
    const int channel = (row == 1 && steeredChannel > 0) ? steeredChannel : s.channel;
    KIV_TRACE ("kivPlays", row, pulseIndex, step, k);
    const auto ch = (unsigned char) (std::clamp (channel, 1, 16) - 1);

    std::vector<unsigned char> bytes;

    if (s.sound >= 1 && s.sound <= lastNoteSound)
    {
        // Sounds 1 to 5 and 6 to 10 both span one to five octaves from note 36, and the second
        // group follows the transposition. Sound 7 spans two octaves, so knob 127 gives note 60
        // before transposing.
        const bool transposable = s.sound > 5;
        const int octaves = transposable ? s.sound - 5 : s.sound;
        int note = lowestNote + scaled (k, 12 * octaves);
        if (transposable && row == 1)
            note += transpose;
        bytes = { (unsigned char) (0x90 | ch), (unsigned char) std::clamp (note, 0, 127),
                  (unsigned char) noteVelocity };
    }
    else if (s.sound >= bendBoth && s.sound <= bendDown)
    {
        // Pitch bend has 14 bits with its centre at 8192. The first kind covers the whole range,
        // the other two start at the centre with the knob at 0 and go to the top or the bottom.
        int bend = s.sound == bendBoth ? scaled (k, 16383)
            : s.sound == bendUp        ? 8192 + scaled (k, 8191)
                                       : 8192 - scaled (k, 8192);
        bend = std::clamp (bend, 0, 16383);
        // The low seven bits go first: 8192 is sent as 00 40.
        bytes = { (unsigned char) (0xE0 | ch), (unsigned char) (bend & 0x7F), (unsigned char) (bend >> 7) };
    }
    else if (s.sound == programSound)
    {
        bytes = { (unsigned char) (0xC0 | ch), (unsigned char) k };
    }
    else if (s.sound >= firstControllerSound && s.sound <= lastSound)
    {
        // Sound 17 is the first entry; sound 37 is entry 20, controller 64.
        const int controller = deviceControllers[(size_t) (s.sound - firstControllerSound)];
        bytes = { (unsigned char) (0xB0 | ch), (unsigned char) controller, (unsigned char) k };
    }
    else
    {
        return;
    }

    // Noted before asking whether traffic is allowed, so the play state goes on while nothing can
    // be sent.
    plays[(size_t) (row - 1)].lastSounded = step;

    if (trafficAllowed())
        out.push_back ({ std::move (bytes), nowMs });
}

void EmulatedKiv::deliver (const Outbox& out)
{
    if (! onSend)
        return;

    for (const auto& m : out)
        onSend (m.bytes.data(), (int) m.bytes.size(), m.timeMs);
}

//==============================================================================
std::vector<int> EmulatedKiv::chainLocked() const
{
    // The caller holds the lock. A list set by hand wins over the rows' directions even when it is
    // empty, which means no chain, and it keeps its own order; otherwise chained rows come in row
    // order.
    if (explicitChain)
        return chainList;

    std::vector<int> list;
    for (int r = 1; r <= numRows; ++r)
        if (rows[(size_t) (r - 1)].direction == chained)
            list.push_back (r);
    return list;
}

bool EmulatedKiv::inList (const std::vector<int>& list, int row) const
{
    return std::find (list.begin(), list.end(), row) != list.end();
}

//==============================================================================
void EmulatedKiv::setRemoteChannel (int channel)
{
    std::lock_guard<std::mutex> l (lock);
    remote = std::clamp (channel, 1, 16);
}

int EmulatedKiv::remoteChannel() const
{
    std::lock_guard<std::mutex> l (lock);
    return remote;
}

// An unknown row or step is ignored, while a value out of range is clamped, so the knobs stay
// valid MIDI data.
void EmulatedKiv::setKnob (int row, int step, int value)
{
    std::lock_guard<std::mutex> l (lock);
    if (validRow (row) && validStep (step))
        knobs[(size_t) (row - 1)][(size_t) (step - 1)] = std::clamp (value, 0, 127);
}

int EmulatedKiv::knob (int row, int step) const
{
    std::lock_guard<std::mutex> l (lock);
    return validRow (row) && validStep (step) ? knobs[(size_t) (row - 1)][(size_t) (step - 1)] : 0;
}

// Takes the lock anew for each step, so a pulse on another thread may fall in between and meet a
// mix of old and new knobs.
void EmulatedKiv::setAllKnobs (int row, int value)
{
    for (int s = 1; s <= numSteps; ++s)
        setKnob (row, s, value);
}

void EmulatedKiv::setRow (int row, const RowSettings& settings)
{
    std::lock_guard<std::mutex> l (lock);
    if (! validRow (row))
        return;

    // The walking code indexes steps and divides by the step length without further checks on the
    // ends, so they are brought into range here. First may stay above last.
    RowSettings s = settings;
    s.first = std::clamp (s.first, 1, numSteps);
    s.last = std::clamp (s.last, 1, numSteps);
    s.direction = std::clamp (s.direction, 1, lastNoteStep);
    s.sound = std::clamp (s.sound, 1, lastSound);
    s.channel = std::clamp (s.channel, 1, 16);
    s.synthSound = std::clamp (s.synthSound, -1, 127);
    s.pulsesPerStep = std::max (1, s.pulsesPerStep);
    rows[(size_t) (row - 1)] = s;
}

EmulatedKiv::RowSettings EmulatedKiv::row (int row) const
{
    std::lock_guard<std::mutex> l (lock);
    return validRow (row) ? rows[(size_t) (row - 1)] : RowSettings {};
}

void EmulatedKiv::setPulsesPerStep (int row, int pulses)
{
    std::lock_guard<std::mutex> l (lock);
    if (validRow (row))
        rows[(size_t) (row - 1)].pulsesPerStep = std::max (1, pulses);
}

// Keeps the order given and drops unknown rows and repeats: 2, 0, 2, 1 becomes 2, 1. The chain
// changes over at the next pulse.
void EmulatedKiv::setChainRows (std::vector<int> list)
{
    std::vector<int> clean;
    for (int r : list)
        if (validRow (r) && ! inList (clean, r))
            clean.push_back (r);

    std::lock_guard<std::mutex> l (lock);
    explicitChain = true;
    chainList = std::move (clean);
}

void EmulatedKiv::chainByDirection()
{
    std::lock_guard<std::mutex> l (lock);
    explicitChain = false;
    chainList.clear();
}

std::vector<int> EmulatedKiv::chainRows() const
{
    std::lock_guard<std::mutex> l (lock);
    return chainLocked();
}

// Starts playing from the beginning at once, with 24 pulses a beat: 20.83 ms each at 120 BPM. The
// first pulse is due at nowMs but is played by the next advance(). Does nothing while the power is
// off.
void EmulatedKiv::setOwnClock (double bpm, double nowMs)
{
    std::lock_guard<std::mutex> order (deliveryLock);
    Outbox out;
    {
        std::lock_guard<std::mutex> l (lock);
        if (! poweredOn)
            return;

        ownClock = true;
        ownPulseMs = 60000.0 / (std::max (bpm, 1.0) * 24.0);
        nextOwnPulseMs = nowMs;
        start();
        isRunning = true;

        if (clockOut && trafficAllowed())
            out.push_back ({ { 0xFA }, nowMs });
    }
    deliver (out);
}

// Stops the device, which then waits for a Start or Continue from outside.
void EmulatedKiv::followIncomingClock()
{
    std::lock_guard<std::mutex> l (lock);
    if (! ownClock)
        return;

    ownClock = false;
    isRunning = false;
    for (auto& p : plays)
        p.playing = false;
}

bool EmulatedKiv::usesOwnClock() const
{
    std::lock_guard<std::mutex> l (lock);
    return ownClock;
}

void EmulatedKiv::setPowered (bool on)
{
    std::lock_guard<std::mutex> l (lock);
    // A device that boots knows nothing of a command begun before: the row select a
    // command pair opened with is gone, and commands wait for the next one. Its settings
    // are kept.
    if (on && ! poweredOn)
        selected = 0;
    poweredOn = on;
    // Switching on again does not resume playing. A device on its own clock needs setOwnClock()
    // for that, since it ignores an incoming Start.
    if (! on)
    {
        isRunning = false;
        for (auto& p : plays)
            p.playing = false;
    }
}

bool EmulatedKiv::powered() const
{
    std::lock_guard<std::mutex> l (lock);
    return poweredOn;
}

// Leaves running and the playheads alone, so a device on its own clock plays on without its cable.
void EmulatedKiv::setPlugged (bool p)
{
    std::lock_guard<std::mutex> l (lock);
    isPlugged = p;
}

bool EmulatedKiv::plugged() const
{
    std::lock_guard<std::mutex> l (lock);
    return isPlugged;
}

void EmulatedKiv::setClockOut (bool on)
{
    std::lock_guard<std::mutex> l (lock);
    clockOut = on;
}

void EmulatedKiv::setWalkModel (WalkModel m)
{
    std::lock_guard<std::mutex> l (lock);
    model = m;
}

EmulatedKiv::WalkModel EmulatedKiv::walkModel() const
{
    std::lock_guard<std::mutex> l (lock);
    return model;
}

// The same seed and the same sequence of steps repeat the same random walk.
void EmulatedKiv::setRandomSeed (uint32_t seed)
{
    std::lock_guard<std::mutex> l (lock);
    random.seed (seed);
}

bool EmulatedKiv::running() const
{
    std::lock_guard<std::mutex> l (lock);
    return isRunning;
}

// The number of pulses played, as the index is raised after each one.
int64_t EmulatedKiv::pulsesSinceStart() const
{
    std::lock_guard<std::mutex> l (lock);
    return pulseIndex;
}

// A copy taken under the lock, so its fields belong to the same moment; an unknown row gives the
// defaults.
EmulatedKiv::RowPlay EmulatedKiv::play (int row) const
{
    std::lock_guard<std::mutex> l (lock);
    return validRow (row) ? plays[(size_t) (row - 1)] : RowPlay {};
}

int EmulatedKiv::selectedRow() const
{
    std::lock_guard<std::mutex> l (lock);
    return selected;
}

int EmulatedKiv::ignoredMessages() const
{
    std::lock_guard<std::mutex> l (lock);
    return ignored;
}

// The channel emitStep() would use now: a steered one holds until the next start, then row 1's own
// setting applies again.
int EmulatedKiv::row1Channel() const
{
    std::lock_guard<std::mutex> l (lock);
    return steeredChannel > 0 ? steeredChannel : rows[0].channel;
}

int EmulatedKiv::row1Transpose() const
{
    std::lock_guard<std::mutex> l (lock);
    return transpose;
}
} // namespace kiv::emulation
