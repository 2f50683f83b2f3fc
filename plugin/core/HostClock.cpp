// The audio thread's only job: turn the host's transport into MIDI Start, Timing Clock
// and Stop records, each stamped with the moment it must leave the port, for the clock
// thread. No lock, no allocation, no MIDI call happens here.

#include "core/PluginProcessor.h"

#include <cmath>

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
} // namespace

void KIVRemoteProcessor::pushClockEvent (uint8_t status, double dueMs, bool send) noexcept
{
    int start1, size1, start2, size2;
    link.clockFifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 > 0)
        link.clockEvents[start1] = ClockEvent { status, dueMs, send };
    link.clockFifo.finishedWrite (size1);
}

void KIVRemoteProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midi.clear();

    auto* head = getPlayHead();
    if (head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    scheduleClock (position, buffer.getNumSamples(), juce::Time::getMillisecondCounterHiRes());
}

void KIVRemoteProcessor::scheduleClock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position,
                                        int numSamples, double now)
{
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
    hostPlaying.store (isPlaying);

    const double previous = lastBlockMs.exchange (now);
    if (now - previous > 500.0)
        clockRunning = false;

    const bool rateOk = saneSampleRate (sampleRate);
    const double blockMs = rateOk ? numSamples / sampleRate * 1000.0 : 0.0;
    const float offsetValue = clockOffset.load();
    const double offset = std::isfinite (offsetValue) ? static_cast<double> (offsetValue) : 0.0;
    const double base = std::max (now + blockMs + offset, now);
    const bool send = clockSource.load() == 0;

    const bool tempoOk = std::isfinite (tempo) && tempo > 0.0 && tempo <= maxSaneBpm;
    if ((flags & flagHasTempo) != 0 && tempoOk)
        hostBpm.store (tempo);

    const bool ppqOk = std::isfinite (ppq) && std::abs (ppq) <= maxSanePpq;

    if ((flags & flagsToPlay) == flagsToPlay && tempoOk && ppqOk && rateOk)
    {
        const double samplesPerBeat = 60.0 * sampleRate / tempo;
        const double endPpq = ppq + numSamples / samplesPerBeat;

        if (clockRunning)
        {
            const double e = lastEndPpq;
            if (ppq < e - 0.0001 || ppq > e + 0.25)
                nextTickPpq = firstTickAtOrAfter (ppq);
        }
        else
        {
            pushClockEvent (0xFA, base, send);
            nextTickPpq = firstTickAtOrAfter (ppq);
        }

        // A block can never need more ticks than the FIFO holds; the bound keeps an
        // absurd block length from spinning the audio thread.
        int budget = MidiLink::clockFifoSize;
        while (endPpq > nextTickPpq && budget-- > 0)
        {
            const double due = std::max (base + (nextTickPpq - ppq) * samplesPerBeat * 1000.0 / sampleRate, now);
            pushClockEvent (0xF8, due, send);
            nextTickPpq = (roundHalfAway (nextTickPpq * 24.0) + 1.0) / 24.0;
        }
        if (endPpq > nextTickPpq)
            nextTickPpq = firstTickAtOrAfter (endPpq);

        lastEndPpq = endPpq;
        clockRunning = true;
    }
    else if (clockRunning)
    {
        pushClockEvent (0xFC, base, send);
        clockRunning = false;
    }
}

void KIVRemoteProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midi.clear();
    hostPlaying.store (false);

    if (clockRunning)
    {
        pushClockEvent (0xFC, juce::Time::getMillisecondCounterHiRes(), clockSource.load() == 0);
        clockRunning = false;
    }
}
