// Tap tempo: the mean of the current run of taps, a new run after a pause or a change
// of pace.

#include "standalone/TapTempo.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using kiv::standalone::TapTempo;

namespace
{
struct TapCase
{
    const char* what;
    std::vector<double> taps; // ms
    double tempo;             // after the last tap; 0 for none
};

void PrintTo (const TapCase& c, std::ostream* os) { *os << c.what; }

class TapRuns : public ::testing::TestWithParam<TapCase>
{};

TEST_P (TapRuns, GiveTheTempoOfTheCurrentRun)
{
    TapTempo taps;
    double tempo = 0.0;
    for (double t : GetParam().taps)
        tempo = taps.tap (t);
    EXPECT_NEAR (tempo, GetParam().tempo, 0.05);
}

INSTANTIATE_TEST_SUITE_P (
    Taps, TapRuns,
    ::testing::Values (TapCase { "one tap", { 1000 }, 0.0 }, TapCase { "two taps", { 1000, 1500 }, 120.0 },
                       TapCase { "an unsteady hand, averaged", { 0, 490, 1010, 1500, 2000 }, 120.0 },
                       TapCase { "a pause starts over", { 0, 500, 1000, 5000 }, 0.0 },
                       TapCase { "after a pause, a new run", { 0, 500, 1000, 5000, 5400 }, 150.0 },
                       TapCase { "a new pace starts over from the last tap", { 0, 500, 1000, 1500, 1800, 2100 }, 200.0 },
                       TapCase { "slower than the slowest tempo: no run", { 0, 3100 }, 0.0 },
                       TapCase { "faster than the fastest: the fastest", { 0, 30, 60 }, 999.0 }));
} // namespace
