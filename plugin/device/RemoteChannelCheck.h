#pragma once

#include "device/GapRule.h"
#include "device/RemoteChannel.h"

#include <array>
#include <cstdint>

namespace kiv
{
/** Does the KIV take the settings sent to it? A KIV that listens for them on another
    remote channel than the plug-in sends on ignores every one and goes on playing its
    own: its rows then answer on other channels, or with other sounds, than the ones sent.
    Nothing else shows it: the clock still reaches it, so it follows, and it answers.

    Judged from what each row's channel carries in windows of a few seconds, opened once
    a full send has gone out and the queue has drained, and a moment later, so that
    answers the KIV played before it took the settings don't count. A window is judged
    only once the KIV is known to follow our clock: only then are our bytes known to
    reach it, and a KIV on its own clock has another fault. A row that can tell
    (see tells()) either agrees (its channel carries its sound), contradicts (another
    sound there, or its channel stays silent for longer than the row's steps allow while
    others play), or says nothing. When a window closes with more rows contradicting than
    agreeing, the settings are found ignored; a later window with more agreeing, or a new
    full send, takes that back. A row whose sent settings happen to equal what the KIV
    plays anyway agrees either way, which is why a majority decides rather than every row.
    For the same reason a row agrees only with what could have come out otherwise: once
    the plug-in's remote channel moved, a row still playing the settings it was last found
    playing on the channel before says nothing of the new one (the KIV would play them
    whether or not it hears it). When the settings are found ignored and rows were last
    found taking them on another channel, that channel is the KIV's (kivChannel()): the
    plug-in's own remote channel moved away from it.

    Owner: the sync engine, on the message thread, fed once per tick with the time passed
    in. A pure state machine: no threads, no clock of its own. */
class RemoteChannelCheck
{
public:
    /** What was sent for one row, and how long it may leave its channel silent. */
    struct SentRow
    {
        GapRow row;              ///< on, steps, direction, sound, window
        int chan = 1;            ///< 0: the device keeps its own
        double silenceMs = -1.0; ///< the row's longest silence (rowSilenceMs); < 0 unbounded
    };

    struct Input
    {
        bool usable = false;  ///< both ports open, the plug-in sends the clock, the KIV is
                              ///< neither silent nor on its own clock
        bool judging = false; ///< ... and the host plays, our clock runs, and the KIV is not
                              ///< found on its own clock
        bool follows = false; ///< the KIV is found to follow our clock: only then is the
                              ///< evidence judged (gathered before, so as not to wait twice)
        bool allSent = false; ///< a full send went out on the current remote channel, and
                              ///< no setting changed since without being sent
        int fullSends = 0;    ///< full sends so far; only grows
        int remoteChannel = defaultRemoteChannel; ///< the channel the settings are sent on
        bool sending = false; ///< settings are still queued for the device
        int chain = 0;        ///< the chain index sent
        std::array<SentRow, 3> rows {};
        std::array<int, 16> channelKind {};       ///< signature of each channel's newest message
        std::array<uint32_t, 16> channelCount {}; ///< messages heard on each channel so far
    };

    void update (const Input& in, double now);

    /** Forgets the evidence and the finding. */
    void clear();

    /** The KIV plays settings that contradict what was sent: it does not take them. */
    bool settingsIgnored() const noexcept { return ignored; }

    /** The channel the KIV was last found taking the settings on, when the settings are
        found ignored and that is another than the plug-in sends on; 0 otherwise. */
    int kivChannel() const noexcept;

    /** How many windows of evidence have closed and been judged; only grows. What waits
        for a verdict (a test, the demo) waits on this rather than on a clock. */
    int windowsJudged() const noexcept { return judged; }

    /** Whether row `row` (1..3) can tell, by what it was sent, whether the KIV took it:
        it sounds steps on a channel and with a sound of its own (no other row may put
        another sound there). `soundCounts` says whether another sound on its channel
        contradicts it, which a row whose channel the device picks for itself (kept, or
        row 1 steered by another row) may spoil. */
    struct Reading
    {
        bool tells = false;
        bool soundCounts = false;
        int channel = 0;   ///< 0..15
        int signature = 0; ///< what it plays there
    };
    static Reading reading (const Input& in, int row);

    /** How long after the queue drained the window opens. */
    static constexpr double settleMs = 1000.0;
    /** A window lasts as long as the slowest row that can tell may stay silent, within these. */
    static constexpr double shortestWindowMs = 3000.0;
    static constexpr double longestWindowMs = 15000.0;

private:
    friend struct EngineProbe;

    void closeWindow (double now) noexcept;
    void openWindow (const Input& in, double now) noexcept;
    void decide (const Input& in, double now) noexcept;
    static double windowMs (const Input& in);

    bool ignored = false;
    int judged = 0;
    int sentOn = 0;       ///< the remote channel of the latest update
    int tookChannel = 0;  ///< the channel rows were last found taking the settings on

    int sendsSeen = 0;
    int chainSeen = -1;
    std::array<SentRow, 3> rowsSeen {};

    bool windowOpen = false;
    double opensAt = 0.0, openedAt = 0.0;
    std::array<uint32_t, 16> base {}, lastCount {};
    std::array<bool, 3> agreed {}, differed {};

    // What each row was last found playing as sent, and on which channel (0: never).
    std::array<SentRow, 3> tookRow {};
    std::array<int, 3> tookOn {};
};
} // namespace kiv
