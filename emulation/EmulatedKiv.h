#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace kiv::emulation
{
/** A small, honest model of the KIV 16/3 step sequencer for tests, benchmarks and the demo.

    It sits on the far end of the MIDI cables: receive() is its MIDI IN, onSend its MIDI
    OUT. Nothing here knows about ports or threads; a thin glue connects it to the
    virtual MIDI service. It is written from the device's side of the protocol and shares
    no code with the plug-in's own step tracking, so that end-to-end tests can compare
    what the plug-in infers with what the device really did.

    Numbering follows the device: rows 1..3, steps 1..16, MIDI channels 1..16.

    Remote control (on the remote channel, 16 unless set otherwise):
    - program change 0..2 selects row 1..3; the selection stays until the next one, so
      several commands to the same row may share one select;
    - program change 3/4: row on/off; 16..31: step 1..16 on; 32..47: step off; 48..63:
      first step; 64..79: last step; 80..111: sounds 17..48; 112..127: sounds 1..16;
      8..11: directions 1..4. Commands before any row select, the unused codes 5..7
      and 12..15, other controllers and direction values 104..127 are ignored and
      counted in ignoredMessages(), so a test can check that the plug-in sent nothing
      the device does not understand;
    - control change r+18: direction of row r, from the 8-wide value band
      (direction - 1) * 8 .. direction * 8 - 1 (values 104..127 name no direction);
      r+21: MIDI channel of row r, band (channel - 1) * 8 .. channel * 8 - 1;
      r+27: synth sound of row r, the value itself (it is only stored: the model
      does not pass it on to a synthesizer, so it never shows up on MIDI OUT).
    Directions 1..4 are accepted by controller as well, from their bands.

    Directions (the device's numbering): 1 Forward, 2 Backward, 3 Bounce (end steps twice),
    4 Random, 5 Bounce without repeating the end steps, 6 Play once (then silent until the
    next Start), 7 Chain, 8 Hold one step (the lower end of the window), 9..13 the
    note-step forms of 1..5 (3 = Bounce etc.), which move one step per note-on received on
    the row's own MIDI channel instead of by the clock. A window whose first step is
    above its last is played as the same window walked from its lower end.

    Chaining: by default the chain is every row whose direction is 7, in row order; the
    chain plays as one sequence, each member once over its window, walked forward, then
    hands over to the next member and wraps round to the first. Each member sounds with
    its own sound, channel, knobs and mutes; the whole chain steps at its leader's step
    length (a chain is one sequence with one step length). A single row set to 7
    therefore loops forward on its own. setChainRows() overrides this with an explicit
    list (for example to model a device whose chain is set on its front panel); then
    membership ignores the directions, and members walk forward whatever they are set
    to.

    Changes while the clock runs (direction, window, chain membership) depend on how the
    device keeps its place, which setWalkModel() chooses:
    - WalkModel::CountsFromStart (the default): the device counts the steps each row (and
      the chain) has played since Start, at its step length, and every step is worked out
      from that count and the settings of the moment: the k-th step of a row is the k-th
      step of its direction over its window as they are now. A changed direction or window
      therefore plays, at the next step, the step it would play had it been set so since
      Start; a chain likewise.
    - WalkModel::WalksOn: each row keeps a playhead that moves one step at a time from
      where it is: a new direction goes on from the current step (Backward from 8 plays 7),
      a playhead outside a new window enters it at its first step in the direction, a
      bounce keeps its heading. When chain membership changes, the chain starts again from
      its first member's lower step at the next step boundary, and a row that leaves or
      joins it starts its walk afresh there.

    Clock: 0xFA Start resets the pulse count and every row and starts playing, 0xFB
    Continue resumes without reset, 0xFC Stop halts, 0xF8 is one pulse (24 per quarter
    note). A step lasts pulsesPerStep pulses of its row (6 by default). The first pulse
    after Start plays every row's first step; later steps play on the pulse at which the
    previous step's length has run out. With setOwnClock() the device ignores incoming
    real-time bytes and makes its own pulses at a tempo, when advance() is called.

    A row switched off, and a muted step, still move with time but send nothing, so the
    row stays in place against the others.

    What a sounding step sends, on the row's MIDI channel, with the step's knob k (0..127):
    - sounds 1..5 ("Notes, m oct") and 6..10 (the transposable ones, m = sound - 5): a
      note-on with velocity 100 and note 36 + round(k * 12m / 127), so knob 0 plays C2
      and the full turn plays m octaves higher; transposable rows of row 1 add the
      transposition set by a "Transposes row 1" row (result limited to 0..127). No
      note-off follows: the device plays a trigger, not a gate;
    - sound 11 (bend up and down): pitch bend round(k * 16383 / 127), centre near 64;
      sound 12 (up only): 8192 + round(k * 8191 / 127); sound 13 (down only):
      8192 - round(k * 8192 / 127);
    - sound 14: program change k;
    - sounds 17..48: control change, controller from the device's table (0..19, 64..74,
      84 in that order), value k;
    - sound 15 ("Picks row 1's MIDI channel") and 16 ("Transposes row 1") send nothing
      themselves: a sounding step of such a row sets row 1's channel to 1 + k / 8 (same
      bands as the channel controller) or row 1's transposition to round(k * 24 / 127)
      - 12 semitones (knob 64 is no transposition). These take effect for row 1's step
      on the same pulse and last until the next Start.

    Power: switched off, it receives nothing, sends nothing and stops its clock; the
    settings survive switching it on again. Unplugged (the glue removes its ports from
    the virtual service): the same for MIDI traffic, but an own clock keeps running.

    Threads: every member function may be called from any thread; a mutex inside guards
    the state. onSend is called outside that mutex, in the order the messages were made,
    and must not call receive() or advance() itself. Set onSend before traffic starts.
*/
class EmulatedKiv
{
public:
    static constexpr int numRows = 3;
    static constexpr int numSteps = 16;

    /** One row's settings, as the device holds them. */
    struct RowSettings
    {
        bool on = true;
        std::array<bool, numSteps> steps { true, true, true, true, true, true, true, true,
                                           true, true, true, true, true, true, true, true };
        int first = 1, last = 16;
        int direction = 1;     ///< 1..13, see the class comment
        int sound = 1;         ///< 1..48
        int channel = 1;       ///< 1..16
        int synthSound = -1;   ///< 0..127 as last received, -1 before any
        int pulsesPerStep = 6; ///< clock pulses one step lasts

        bool operator== (const RowSettings& o) const;
        bool operator!= (const RowSettings& o) const { return ! (*this == o); }
    };

    /** Where a row's playhead is. */
    struct RowPlay
    {
        int currentStep = 0;     ///< step the playhead is on (sounding or not); 0 before the
                                 ///< row's first step of the run and while another member of
                                 ///< its chain plays; kept on Stop and after "Play once" ends
        int lastSounded = 0;     ///< step of the last message the row sent, 0 none since Start
        bool playing = false;    ///< the clock runs and the row's playhead is live (not
                                 ///< finished "Play once", not waiting for its chain turn)
        int64_t stepsWalked = 0; ///< steps the playhead has moved since Start
    };

    using Sink = std::function<void (const unsigned char* data, int size, double nowMs)>;

    EmulatedKiv();

    //==============================================================================
    /** One complete MIDI message arriving on the device's MIDI IN at nowMs. */
    void receive (const unsigned char* data, int size, double nowMs);

    /** Runs the device's own clock up to nowMs; does nothing when it follows the
        incoming clock. Each pulse is stamped with its own exact time. */
    void advance (double nowMs);

    /** The device's MIDI OUT. */
    Sink onSend;

    //==============================================================================
    void setRemoteChannel (int channel); ///< 1..16, clamped
    int remoteChannel() const;

    void setKnob (int row, int step, int value); ///< 0..127, clamped
    int knob (int row, int step) const;
    void setAllKnobs (int row, int value);

    void setRow (int row, const RowSettings& settings);
    RowSettings row (int row) const;
    void setPulsesPerStep (int row, int pulses); ///< at least 1

    /** Explicit chain members in playing order; replaces the default of "rows set to
        direction 7". */
    void setChainRows (std::vector<int> rows);
    /** Back to chain membership by direction 7. */
    void chainByDirection();
    /** The chain as it plays now, leader first; empty when no row is chained. */
    std::vector<int> chainRows() const;

    void setOwnClock (double bpm, double nowMs); ///< starts a run at nowMs on its own clock
    void followIncomingClock();                  ///< stops the own clock, waits for Start
    bool usesOwnClock() const;

    void setPowered (bool on);
    bool powered() const;
    void setPlugged (bool plugged);
    bool plugged() const;

    /** Sends every clock byte it plays by (incoming or its own) out again, as a device
        with clock thru would. Off by default. */
    void setClockOut (bool on);

    void setRandomSeed (uint32_t seed);

    /** How the device keeps its place through changes while it plays (class comment). */
    enum class WalkModel
    {
        CountsFromStart,
        WalksOn
    };
    void setWalkModel (WalkModel model);
    WalkModel walkModel() const;

    //==============================================================================
    bool running() const;
    int64_t pulsesSinceStart() const;
    RowPlay play (int row) const;
    int selectedRow() const;     ///< 1..3, 0 before any row select
    int ignoredMessages() const; ///< remote-channel messages it did not understand
    int row1Channel() const;     ///< row 1's sounding channel, after any steering
    int row1Transpose() const;   ///< semitones from a "Transposes row 1" row

private:
    struct Walker
    {
        int pos = 0; // 0: nothing played yet this run
        int heading = 1;
        bool finished = false;
        int member = 0;     // chain: index into the member list
        int pulsesLeft = 0; // pulses until the next step
    };

    struct Outgoing
    {
        std::vector<unsigned char> bytes;
        double timeMs;
    };
    using Outbox = std::vector<Outgoing>;

    void handleRemote (const unsigned char* data, int size);
    void handleCommand (int code);
    void handleNoteStep (int channel, double nowMs, Outbox& out);
    void handleRealtime (unsigned char status, double nowMs, Outbox& out);
    void start();
    void pulse (double nowMs, Outbox& out);
    void stepRow (int row, std::vector<std::pair<int, int>>& sounding);
    void stepChain (const std::vector<int>& chain, std::vector<std::pair<int, int>>& sounding);
    bool countedStep (int row, int& pos); // false: nothing to play on this pulse
    bool countedChainStep (const std::vector<int>& chain, int& member, int& pos);
    bool moveWalker (Walker& w, int direction, int lo, int hi); // false: nothing more to play
    void resyncPlayers (const std::vector<int>& chain);
    void emit (const std::vector<std::pair<int, int>>& sounding, double nowMs, Outbox& out);
    void emitStep (int row, int step, double nowMs, Outbox& out);
    std::vector<int> chainLocked() const;
    bool inList (const std::vector<int>& list, int row) const;
    bool trafficAllowed() const { return poweredOn && isPlugged; }
    void deliver (const Outbox& out);

    mutable std::mutex lock;
    std::mutex deliveryLock; // keeps onSend calls in the order the messages were made

    std::array<RowSettings, numRows> rows;
    std::array<std::array<int, numSteps>, numRows> knobs {};
    std::array<RowPlay, numRows> plays;
    std::array<Walker, numRows> walkers;
    Walker chainWalker;
    std::vector<int> lastChain;
    bool explicitChain = false;
    std::vector<int> chainList;

    int remote = 16;
    int selected = 0;
    int ignored = 0;

    bool isRunning = false;
    int64_t pulseIndex = 0; // pulses since Start
    bool ownClock = false;
    double ownPulseMs = 0.0;
    double nextOwnPulseMs = 0.0;
    bool poweredOn = true;
    bool isPlugged = true;
    bool clockOut = false;
    WalkModel model = WalkModel::CountsFromStart;

    int steeredChannel = 0; // 0: row 1 plays on its own channel
    int transpose = 0;
    std::mt19937 random { 16u };
};
} // namespace kiv::emulation
