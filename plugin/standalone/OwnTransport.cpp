#include "standalone/OwnTransport.h"
#include "standalone/LinkSession.h"

#include <ableton/Link.hpp>

#include <cmath>

namespace kiv::standalone
{
namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

/** A tempo the transport can play: within Link's range, and 120 for anything that is no
    number at all (a damaged settings file). */
double playableTempo (double bpm)
{
    return std::isfinite (bpm) ? juce::jlimit (TransportPlanner::minBpm, TransportPlanner::maxBpm, bpm) : 120.0;
}

constexpr double blockMs = TransportPlanner::blockUs / 1000.0;

// Beside the planner's commands: a stop whose block is followed at once by a play.
} // namespace

OwnTransport::OwnTransport (KIVRemoteProcessor& processorToDrive, double tempoToStart)
    : juce::Thread ("KIV transport"),
      processor (processorToDrive),
      link (std::make_unique<ableton::Link> (playableTempo (tempoToStart))),
      session (std::make_unique<LinkSession> (*link))
{
    // A peer that starts or stops a session with start/stop sync must find the transport
    // awake; Link calls this on a thread of its own, and a wake takes no lock.
    link->setStartStopCallback ([this] (bool) { poke(); });

    // Sample rate one million: a block's length in samples is its length in microseconds.
    processor.prepareToPlay (TransportPlanner::samplesPerSecond, TransportPlanner::blockUs);

    // Real-time where the system allows it, as an audio thread; else at the highest
    // normal priority (the clock thread places itself above whichever it gets).
    juce::Thread::RealtimeOptions options;
    options.priority = 0;
    options.workDurationMs = 1;
    if (! startRealtimeThread (options))
        startThread (juce::Thread::Priority::highest);
}

OwnTransport::~OwnTransport()
{
    signalThreadShouldExit();
    wakeup.wake (Wakeup::Urgency::urgent);
    stopThread (2000);
    link->setStartStopCallback ([] (bool) {});
}

void OwnTransport::poke() noexcept
{
    poked.store (true);
    wakeup.wake (Wakeup::Urgency::urgent);
}

void OwnTransport::command (TransportPlanner::Command c)
{
    pendingCommand.store ((int) c);
    poke();
}

void OwnTransport::play() { command (TransportPlanner::Command::Play); }
void OwnTransport::stop() { command (TransportPlanner::Command::Stop); }
void OwnTransport::togglePlaying() { playingOrArmed() ? stop() : play(); }

void OwnTransport::setTempo (double bpm)
{
    pendingTempo.store (playableTempo (bpm));
    poke();
}

void OwnTransport::tap (double now)
{
    if (const double bpm = taps.tap (now); bpm > 0.0)
        setTempo (bpm);
}

void OwnTransport::setLinkEnabled (bool on) { link->enable (on); }
void OwnTransport::setStartStopSync (bool on) { link->enableStartStopSync (on); }
bool OwnTransport::linkEnabled() const { return link->isEnabled(); }
bool OwnTransport::startStopSync() const { return link->isStartStopSyncEnabled(); }
int OwnTransport::linkPeers() const { return (int) link->numPeers(); }

double OwnTransport::tempo() const
{
    // A tempo asked for but not yet applied is the one to show, or a cell would jump back.
    const double asked = pendingTempo.load();
    return asked > 0.0 ? asked : link->captureAppSessionState().tempo();
}

void OwnTransport::run()
{
    double due = 0.0; // the next block's planned moment; 0 while idle
    begun.store (true);

    while (! threadShouldExit())
    {
        const auto ticket = wakeup.arm (Wakeup::Listen::everything);
        const double now = nowMs();

        if (threadShouldExit())
            break;

        // Idle until something poked the transport: the schedule starts now. Running,
        // a poke waits for the next planned block.
        if (poked.exchange (false) && due == 0.0)
            due = now;
        if (due == 0.0 || now < due)
        {
            wakeup.sleep (ticket, due);
            continue;
        }
        wakeup.disarm();

        // A thread held up for more than a block lets those blocks go, as a sound card
        // drops what it missed; the planner catches the position up.
        if (now - due > blockMs)
            due = now;

        const auto block = runBlock (due);
        due = block.idleAfter ? 0.0 : due + block.lengthUs / 1000.0;
    }
}

TransportPlanner::Block OwnTransport::runBlock (double plannedMs) noexcept
{
    const int asked = pendingCommand.exchange (0);
    const auto command = (TransportPlanner::Command) asked;
    const double tempoRequest = pendingTempo.exchange (0.0);

    session->capture (nowMs());
    const auto block = planner.plan (*session, plannedMs, command, tempoRequest);
    session->commit();
    shownMode.store (planner.mode());

    // A stopped transport hands the processor the one block that stops the clock, then
    // nothing until it plays again.
    if (block.playing || fedLastBlock)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setIsPlaying (block.playing);
        position.setBpm (block.bpm);
        position.setPpqPosition (block.ppq);
        position.setTimeSignature (juce::AudioPlayHead::TimeSignature {});
        processor.transportBlock (position, block.lengthUs, plannedMs);
        blocks.fetch_add (1);
    }
    fedLastBlock = block.playing;
    return block;
}
} // namespace kiv::standalone
