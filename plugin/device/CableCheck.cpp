/*
 * Each update takes in new input, then the clock verdict, then the silence timer, which so
 * measures from the newest sign of life. Alerts are raised as flags; only their clearing returns
 * an outcome.
 */
#include "device/CableCheck.h"

#include <algorithm>

namespace kiv
{
void CableCheck::clear()
{
    silent = heard = armed = ownClock = false;
    lastSeenIn = 0.0;
    armedAt = 0.0;
}

double CableCheck::silenceSinceMs() const noexcept { return std::max (armedAt + armGraceMs, lastSeenIn); }

double CableCheck::silenceLimitMs (double expectedGapMs)
{
    return std::max (std::max (expectedGapMs, 0.0) * silenceFactor + 500.0, minSilenceMs);
}

CableCheck::Outcome CableCheck::update (const Input& in, double now)
{
    if (! in.checking)
    {
        clear();
        return Outcome::Nothing;
    }

    if (in.lastIncomingMs > lastSeenIn)
    {
        lastSeenIn = in.lastIncomingMs;
        heard = true;
        if (silent)
        {
            silent = false;
            // While ownClock stands, input alone is no recovery; a Follows verdict has to end it
            // below.
            if (! ownClock)
                return Outcome::AnsweringAgain;
        }
    }

    bool checkSilence = false;
    if (ownClock && in.verdict == FollowVerdict::Follows)
    {
        if (silent)
            checkSilence = true;
        else
        {
            ownClock = false;
            return Outcome::AnsweringAgain;
        }
    }

    if (! checkSilence && in.verdict == FollowVerdict::OwnClock && ! ownClock && in.expecting)
    {
        if (! silent)
        {
            ownClock = true;
            return Outcome::Nothing;
        }
    }

    if (! in.expecting)
    {
        // Disarming gives the next start a fresh grace period; silent stays set until newer input
        // or clear().
        armed = false;
        return Outcome::Nothing;
    }
    if (! armed)
    {
        armed = true;
        armedAt = now;
    }
    if (silent)
        return Outcome::Nothing;

    // Armed at 10000 with nothing heard since, silence counts from 11000; an expected gap of 2000
    // allows 3500, so silent is set after 14500.
    if (now - silenceSinceMs() > silenceLimitMs (in.expectedGapMs))
        silent = true;
    return Outcome::Nothing;
}
} // namespace kiv
