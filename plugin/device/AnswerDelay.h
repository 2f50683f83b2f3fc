#pragma once

#include <array>

namespace kiv
{
/** How long after a clock pulse the device's answers reach us, and whether one answer
    kept to it.

    A device on our clock answers each pulse after much the same short delay: its own
    reaction and the cable. An answer that reaches us far from that delay was held up on
    its way (a busy machine held the input thread back for a while, and the answers of
    several pulses arrive at once); the pulse we would take it for is a guess, so it must
    not teach a step length, and it may land on a step only where the step cannot be in
    doubt (the input analysis decides that from the learned step length).

    The typical delay is the lower quartile of the last few answers' delays, so the
    device's own latency is learned, whatever its interface adds. Being held up only ever
    makes an answer later, so the typical delay sits low among them: on a busy machine half
    the kept answers can come late, which moves a median, and then the answers on time
    would look early and be doubted too. An answer a little later than usual (a busy
    machine's scheduling) is still on its own pulse; one held up past the next pulse can
    show any delay after the pulse it is then taken for. So the window reaches a little before the typical delay (no
    answer comes much sooner than the device can react) and a quarter of a pulse after
    it, at least 4 ms. Delays are compared round the pulse, as one that grows past a
    pulse length wraps to the next pulse. Pure; the MIDI input thread owns it.
*/
class AnswerDelay
{
public:
    static constexpr int kept = 15;
    /** Delays judged before any answer is doubted. */
    static constexpr int needed = 5;
    /** How much sooner and later than the typical delay an answer may come. */
    static constexpr double earlyToleranceMs = 1.5;
    static constexpr double lateToleranceMs = 4.0;

    /** Takes the delay of one answer after the pulse it follows (`pulseMs` long, 0 when
        unknown) and says whether it kept to the typical delay. */
    bool prompt (double delayMs, double pulseMs);

    void reset();

    /** The typical delay, 0 until `needed` answers were seen. */
    double typicalMs() const;

    /** Enough answers were seen to know the typical delay. */
    bool judged() const noexcept { return count >= needed; }

private:
    std::array<double, kept> delays {};
    int count = 0, next = 0;
};
} // namespace kiv
