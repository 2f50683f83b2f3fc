#pragma once

// How likely each thing the device may do is: the one place where the listening's
// judgement is tuned. Every answer the device sends is weighed by the logarithms of
// these, and nothing else counts evidence or sets a threshold.
//
// Pure: callable from any thread.

namespace kiv::listening
{
struct Probabilities
{
    /** An answer taken on another pulse than the first of a step: it was held up on its
        way longer than we could tell, or the walk is not the device's. */
    double offStep = 0.01;

    /** An answer on a step the plug-in muted: the walk is not the device's, or the mute
        had not reached it yet. */
    double onMuted = 0.01;

    /** A sounding step whose answer never arrived (lost on its way, or taken for
        another row's). */
    double unanswered = 0.02;

    /** A step playing other bytes than the last time it played: its knob was turned.
        Only the starting guess: each slot learns the rate from its own walk's revisits,
        and this counts as `turnedWeight` revisits of them. */
    double turned = 0.05;
    double turnedWeight = 20.0;
    /** The rate remembers about this many revisits: the musician turns knobs by spells. */
    double turnedMemory = 100.0;

    /** An answer whose delay looked like the device's own was held up all the same:
        answers bunched at the end of a hold reach us at one moment. */
    double heldThoughPrompt = 0.05;

    /** The device's steps do not begin on the run's first pulse: it missed our Start, or
        counts its pulses in its own way. */
    double offAnchor = 1e-3;

    /** The device walks elsewhere than an edit explains: it slipped. Every place costs
        this after the evidence ended (the clock source changed, a port closed, the
        device ignored our settings): it may have gone anywhere. */
    double slip = 1e-4;

    /** A step length other than the note divisions a step sequencer is usually set to. */
    double unusualLength = 0.1;

    /** How much likelier than the walk shown another must be before the panel shows it,
        and how much likelier than every other a placement must be before a value is
        shown on its step: the one hysteresis of the listening. */
    double margin = 20.0;

    /** Walks this much less likely than the best are dropped. */
    double negligible = 1e-12;
};
} // namespace kiv::listening
