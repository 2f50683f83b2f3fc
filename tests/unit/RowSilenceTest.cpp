// How long one row may leave its channel silent while the host plays: what the
// remote-channel check allows before a silent channel counts against the KIV.

#include "device/DeviceFacts.h"
#include "device/GapRule.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiv;

namespace
{
struct SilenceCase
{
    const char* name;
    std::function<void (std::array<GapRow, 3>&, int& chain, std::array<int64_t, 4>& periods)> setUp;
    int row;
    double ms; ///< at 120 BPM, where an unlearned step lasts a quarter note (500 ms)
};

void PrintTo (const SilenceCase& c, std::ostream* os) { *os << c.name; }

class RowSilence : public ::testing::TestWithParam<SilenceCase>
{};

TEST_P (RowSilence, FromOneSoundingStepToTheNext)
{
    std::array<GapRow, 3> rows;
    for (auto& r : rows)
        r.steps.fill (true);
    int chain = 0;
    std::array<int64_t, 4> periods {};
    GetParam().setUp (rows, chain, periods);

    EXPECT_NEAR (rowSilenceMs (rows, chain, periods, chain, 120.0, GetParam().row), GetParam().ms, 0.01);
}

using Rows = std::array<GapRow, 3>;
using Periods = std::array<int64_t, 4>;

INSTANTIATE_TEST_SUITE_P (
    GapRule, RowSilence,
    ::testing::Values (
        SilenceCase { "EveryStepPlays", [] (Rows&, int&, Periods&) {}, 2, 500.0 },
        SilenceCase { "LearnedStepLength", [] (Rows&, int&, Periods& p) { p[1] = 6; }, 2, 125.0 },
        SilenceCase { "OneStepOfSixteen",
                      [] (Rows& r, int&, Periods&) {
    r[1].steps.fill (false);
    r[1].steps[4] = true;
                     },
                      2, 8000.0 },
        SilenceCase { "BouncePlaysItsEndsTwice", [] (Rows& r, int&, Periods&) { r[1].direction = Bounce; }, 2, 1000.0 },
        SilenceCase { "RandomMayRepeatAGap", [] (Rows& r, int&, Periods&) { r[1].direction = RandomStep; }, 2, 1500.0 },
        SilenceCase { "HoldsASoundingStep",
                      [] (Rows& r, int&, Periods&) {
    r[1].direction = HoldStep;
    r[1].first = 9;
                     },
                      2, 500.0 },
    SilenceCase { "HoldsAMutedStep",
                  [] (Rows& r, int&, Periods&) {
    r[1].direction = HoldStep;
    r[1].steps[0] = false;
                 },
                  2, -1.0 },
    SilenceCase { "PlaysOnce", [] (Rows& r, int&, Periods&) { r[1].direction = PlayOnce; }, 2, -1.0 },
    SilenceCase { "MovesOnNotes", [] (Rows& r, int&, Periods&) { r[1].direction = NoteStepForward; }, 2, -1.0 },
    SilenceCase { "KeepsTheKivsDirection", [] (Rows& r, int&, Periods&) { r[1].direction = KeepDirection; }, 2, -1.0 },
    SilenceCase { "Off", [] (Rows& r, int&, Periods&) { r[1].on = false; }, 2, -1.0 },
    SilenceCase { "SteersRowOne", [] (Rows& r, int&, Periods&) { r[1].sound = 16; }, 2, -1.0 },
    // In a chain the row waits for the others' windows: from its step 16 round
    // rows 3 and 1 (32 steps) to its step 1 again, on the chain's step length.
    SilenceCase { "ChainedWaitsForTheOthers", [] (Rows&, int& chain, Periods&) { chain = 3; }, 2, 33 * 500.0 },
    SilenceCase { "ChainedOnTheChainsStepLength",
                  [] (Rows&, int& chain, Periods& p) {
    chain = 3;
    p[3] = 6;
    p[1] = 12;
                 },
                  2, 33 * 125.0 },
    SilenceCase { "ChainedWalksForwardWhateverItsDirection",
                  [] (Rows& r, int& chain, Periods&) {
    chain = 1;
    r[0].direction = PlayOnce;
    r[1].direction = KeepDirection;
                 },
                  1, 17 * 500.0 },
    SilenceCase { "NoSuchRow", [] (Rows&, int&, Periods&) {}, 4, -1.0 }));
} // namespace
