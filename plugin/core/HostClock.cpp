// The audio thread's only job: turn the host's transport into MIDI Start, Timing Clock
// and Stop records, each stamped with the moment it must leave the port, for the clock
// thread. No lock, no allocation, no MIDI call happens here.

#include "core/HostClock.h"

#include <cmath>

namespace kiv
{
namespace
{
constexpr int flagHasPpq = 1 << 5;
constexpr int flagHasTempo = 1 << 7;
constexpr int flagIsPlaying = 1 << 11;
constexpr int flagsToPlay = flagHasPpq | flagHasTempo | flagIsPlaying; // 0x8A0

// Beyond these a host is reporting nonsense; such a block counts as not playing, so a
// damaged play head can never make the tick loop run away or stamp events at infinity.
constexpr double maxSaneBpm = 10000.0;
constexpr double maxSanePpq = 1.0e9;
constexpr double maxSaneSampleRate = 10.0e6;

bool saneSampleRate (double rate) { return std::isfinite (rate) && rate > 0.0 && rate <= maxSaneSampleRate; }

double roundHalfAway (double x) { return x < 0.0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5); }

double firstTickAtOrAfter (double ppq) { return std::ceil (ppq * 24.0 - 0.000001) / 24.0; }

/** Where the host's bars lie, as far as one block tells: the start of some bar and the
    length of one, in ticks. A host that says nothing is taken to play 4/4 from beat 0. */
struct Bars
{
    double origin = 0.0; ///< beat position of a bar line
    double ticks = 96.0; ///< clock ticks in one bar
};

Bars barsOf (const juce::AudioPlayHead::PositionInfo& position)
{
    Bars bars;
    if (auto sig = position.getTimeSignature())
    {
        // Anything past 64 beats of 1/64 notes to a bar is a damaged play head.
        const bool powerOfTwo = sig->denominator > 0 && (sig->denominator & (sig->denominator - 1)) == 0;
        if (sig->numerator >= 1 && sig->numerator <= 64 && powerOfTwo && sig->denominator <= 64)
            bars.ticks = 96.0 * sig->numerator / sig->denominator;
    }
    if (auto lastBar = position.getPpqPositionOfLastBarStart())
        if (std::isfinite (*lastBar) && std::abs (*lastBar) <= maxSanePpq)
            bars.origin = *lastBar;
    return bars;
}

/** Whether the tick at `tickPpq` is the first of a bar: a bar line lies after the tick
    before it and no later than this one (with the grid's millionth of a tick to spare,
    so a bar line a hair past a tick counts as on it). */
bool opensBar (double tickPpq, const Bars& bars)
{
    const double at = (tickPpq - bars.origin) * 24.0 + 0.000001;
    return std::floor (at / bars.ticks) != std::floor ((at - 1.0) / bars.ticks);
}
} // namespace

HostClock::HostClock (ClockFifo& fifoToUse, const ClockSettings& settingsToUse, RestartRequest& restartToUse)
    : fifo (fifoToUse),
      settings (settingsToUse),
      restart (restartToUse)
{}

void HostClock::prepare (double sampleRate) noexcept { rate = sampleRate; }

void HostClock::push (uint8_t status, double dueMs, bool send) noexcept
{
    fifo.push (ClockEvent { status, dueMs, send });
}

void HostClock::pushStart (double dueMs, bool send) noexcept
{
    push (0xFA, dueMs, send);
    restart.lastStartMs.store (dueMs);
    // Whatever was asked for is done: the KIV starts with this run.
    settleRestart();
}

void HostClock::takeRestartRequest (double stopDueMs, bool send) noexcept
{
    const uint32_t asked = restart.asked.load (std::memory_order_acquire);
    if (asked == restartTaken)
        return;
    restartTaken = asked;
    restartArmed = true;

    // Held until the bar: a Stop now, and no tick before the bar's Start, as if the host
    // had stopped and played again from the bar line.
    if (clockRunning && restart.stopsFirst.load (std::memory_order_relaxed) && ! restartHolds)
    {
        push (0xFC, stopDueMs, send);
        restartHolds = true;
    }
}

bool HostClock::restartStillWanted() noexcept
{
    // A KIV stopped for its bar is started whatever came since.
    if (restartHolds || restart.withdrawn.load (std::memory_order_acquire) != restartTaken)
        return true;
    settleRestart();
    return false;
}

void HostClock::settleRestart() noexcept
{
    restartArmed = false;
    restartHolds = false;
    restart.served.store (restartTaken, std::memory_order_release);
}

void HostClock::scheduleClock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples,
                               double now) noexcept
{
    out.offline.store (false);

    if (! position.hasValue())
        return;

    int flags = 0;
    double ppq = 0.0, tempo = 0.0;
    if (auto p = position->getPpqPosition())
    {
        flags |= flagHasPpq;
        ppq = *p;
    }
    if (auto b = position->getBpm())
    {
        flags |= flagHasTempo;
        tempo = *b;
    }
    const bool isPlaying = position->getIsPlaying();
    if (isPlaying)
        flags |= flagIsPlaying;
    out.playing.store (isPlaying);

    const double previous = out.lastBlockMs.exchange (now);
    if (now - previous > 500.0)
        clockRunning = false;

    const bool rateOk = saneSampleRate (rate);
    const double blockMs = rateOk ? numSamples / rate * 1000.0 : 0.0;
    const float offsetValue = settings.offsetMs.load();
    const double offset = std::isfinite (offsetValue) ? static_cast<double> (offsetValue) : 0.0;
    const double base = std::max (now + blockMs + offset, now);
    const bool send = settings.pluginSendsClock();
    takeRestartRequest (base, send);

    const bool tempoOk = std::isfinite (tempo) && tempo > 0.0 && tempo <= maxSaneBpm;
    if ((flags & flagHasTempo) != 0 && tempoOk)
        out.bpm.store (tempo);

    const bool ppqOk = std::isfinite (ppq) && std::abs (ppq) <= maxSanePpq;

    if ((flags & flagsToPlay) == flagsToPlay && tempoOk && ppqOk && rateOk)
    {
        const double samplesPerBeat = 60.0 * rate / tempo;
        const double endPpq = ppq + numSamples / samplesPerBeat;

        if (clockRunning)
        {
            const double e = lastEnd;
            if (ppq < e - 0.0001 || ppq > e + 0.25)
                nextTick = firstTickAtOrAfter (ppq);
        }
        else
        {
            pushStart (base, send);
            nextTick = firstTickAtOrAfter (ppq);
        }

        // A Start the message thread asked for goes on the first tick of a bar, so the
        // KIV's first step falls where the song's bars begin. It comes only from such a
        // request: the host's own jumps and loops carry the clock on without one.
        const Bars bars = restartArmed ? barsOf (*position) : Bars {};

        // A block can never need more ticks than the FIFO holds; the bound keeps an
        // absurd block length from spinning the audio thread.
        int budget = ClockFifo::capacity;
        while (endPpq > nextTick && budget-- > 0)
        {
            const double due = std::max (base + (nextTick - ppq) * samplesPerBeat * 1000.0 / rate, now);
            // A Start alone, as MIDI has it: it restarts a device that ran on through
            // the pulses it missed as well as one that waits.
            if (restartArmed && opensBar (nextTick, bars) && restartStillWanted())
                pushStart (due, send);
            if (! restartHolds)
                push (0xF8, due, send);
            nextTick = (roundHalfAway (nextTick * 24.0) + 1.0) / 24.0;
        }
        if (endPpq > nextTick)
            nextTick = firstTickAtOrAfter (endPpq);

        lastEnd = endPpq;
        clockRunning = true;
    }
    else
    {
        // Stopped, the next run begins with a Start of its own.
        settleRestart();
        if (clockRunning)
        {
            push (0xFC, base, send);
            clockRunning = false;
        }
    }
}

void HostClock::offlineBlock (double now) noexcept
{
    // Every due time here is "now plus one block", and offline the next block comes long
    // before that: the KIV would get the song's clock in a burst far faster than its tempo.
    // So nothing plays while the host renders; the Stop is due at once, as the render has
    // left real time already. The callback still runs, so the host is not taken for gone.
    out.offline.store (true);
    out.playing.store (false);
    out.lastBlockMs.store (now);
    takeRestartRequest (now, settings.pluginSendsClock());
    settleRestart();

    if (clockRunning)
    {
        push (0xFC, now, settings.pluginSendsClock());
        clockRunning = false;
    }
}

void HostClock::bypassed (double now) noexcept
{
    out.playing.store (false);
    takeRestartRequest (now, settings.pluginSendsClock());
    settleRestart();

    if (clockRunning)
    {
        push (0xFC, now, settings.pluginSendsClock());
        clockRunning = false;
    }
}
} // namespace kiv
