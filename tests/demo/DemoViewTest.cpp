/*
 * Checks how a demo view is judged and printed. A view in which both sides match is the common
 * starting point: the table of cases changes one copy at a time and asks whether disagreements()
 * finds something, and the formatting test alters another copy to look for exact pieces of text.
 * The tolerance used in the comparison is tested on its own, against a rounding error worked out
 * afresh for each sound.
 */
#include "DemoView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace kiv;

using namespace demo;

namespace
{
kiv::SetupLine good (const char* text) { return { kiv::SetupLight::Good, false, text }; }

/** A moment at which the plug-in shows exactly what the KIV does. */
View agreeing()
{
    View v;
    v.playing = true;
    v.kivRunning = true;
    v.setup = { good ("KIV 16/3 IN is open."), good ("KIV 16/3 OUT is open."), good ("Data is arriving from the KIV."),
                good ("Locked to Live's tempo.") };

    for (int r = 0; r < 3; ++r)
    {
        auto& row = v.rows[(size_t) r];
        row.row = r + 1;
        // Heads start at 3, 4 and 5 because 0 stands for showing no step, which the cases set on
        // purpose.
        row.kivHead = row.pluginHead = 3 + r;
        for (int k = 0; k < 16; ++k)
        {
            row.kivKnob[(size_t) k] = row.pluginValue[(size_t) k] = 8 * k;
            row.sounds[(size_t) k] = true;
        }
    }
    // Row 1 alone is given a tolerance here; a difference of one in row 2 must still count as a
    // disagreement.
    v.rows[0].tolerance = knobTolerance (2);
    return v;
}

/** Rows 1 and 2 chained, row 2's turn: row 1 plays no step and shows none. */
void chain (View& v)
{
    v.rows[0].chained = v.rows[1].chained = true;
    // Row 2 keeps its head at 4, so one member of the chain still plays. Cases that alter a
    // chained row 1 must call this first, as it overwrites both of that row's heads.
    v.rows[0].kivHead = v.rows[0].pluginHead = 0;
}

struct Case
{
    const char* name;
    // Applied to a freshly built agreeing view, so no case sees the changes of another.
    std::function<void (View&)> change;
    bool agrees;
};

class DisagreementTest : public ::testing::TestWithParam<Case>
{};
} // namespace

TEST_P (DisagreementTest, JudgesTheView)
{
    View v = agreeing();
    GetParam().change (v);
    const auto problems = disagreements (v);
    // Only the presence of a problem is judged; the texts are printed on failure but never
    // compared.
    EXPECT_EQ (problems.isEmpty(), GetParam().agrees) << problems.joinIntoString ("\n");
}

INSTANTIATE_TEST_SUITE_P (
    Cases, DisagreementTest,
    ::testing::Values (
        Case { "Agreeing", [] (View&) {}, true },
        Case { "SetupLineNotGood", [] (View& v) { v.setup.followsClock.light = kiv::SetupLight::Idle; }, false },
        Case { "SetupLineBad", [] (View& v) { v.setup.followsClock.light = kiv::SetupLight::Bad; }, false },
        Case { "SendPortUnplugged", [] (View& v) { v.setup.sendPort.light = kiv::SetupLight::Unplugged; }, false },
        Case { "HostStopped", [] (View& v) { v.playing = false; }, false },
        Case { "KivNotRunning", [] (View& v) { v.kivRunning = false; }, false },
        Case { "KivOnItsOwnClock", [] (View& v) { v.kivOwnClock = true; }, false },
        Case { "PlayheadOneStepOff", [] (View& v) { v.rows[1].pluginHead += 1; }, false },
        Case { "PlayheadMissing", [] (View& v) { v.rows[2].pluginHead = 0; }, false },
        Case { "BothShowNoStep", [] (View& v) { v.rows[2].pluginHead = v.rows[2].kivHead = 0; }, false },
        Case { "ControllerValueOffByOne", [] (View& v) { v.rows[1].pluginValue[4] += 1; }, false },
        Case { "StepNeverHeard", [] (View& v) { v.rows[2].pluginValue[15] = -1; }, false },
        Case { "NoteRowWithinItsResolution", [] (View& v) { v.rows[0].pluginValue[5] += v.rows[0].tolerance; }, true },
        Case { "NoteRowBeyondItsResolution", [] (View& v) { v.rows[0].pluginValue[5] += v.rows[0].tolerance + 1; }, false },
        Case { "MutedStepIsNotCompared", [] (View& v) { v.rows[1].sounds[3] = false; v.rows[1].pluginValue[3] = -1; }, true },
        Case { "ValueOfAStepThatSoundsNoMore", [] (View& v) { v.rows[1].sounds[3] = false; v.rows[1].pluginValue[3] = 99; }, true },
        // Rows 1 and 2 chained: row 2 plays while row 1 waits for its turn.
        Case { "ChainedRowWaitsItsTurn", [] (View& v) { chain (v); }, true },
        Case { "ChainedRowWaitingShowsAPlayhead", [] (View& v) { chain (v); v.rows[0].pluginHead = 3; }, false },
        Case { "ChainPlaysOnTheOtherMember", [] (View& v) { chain (v); v.rows[1].pluginHead = 0; }, false },
        Case { "ChainOfWhichNoRowPlays", [] (View& v) { chain (v); v.rows[1].kivHead = v.rows[1].pluginHead = 0; }, false },
        Case { "UnchainedRowPlaysNoStep", [] (View& v) { chain (v); v.rows[0].chained = false; }, false }),
    [] (const ::testing::TestParamInfo<Case>& p) { return std::string (p.param.name); });

TEST (KnobTolerance, CoversTheNoteRoundingOfEveryNoteSound)
{
    // The device plays note 36 + round(k * 12m / 127); the dial reads the note back as a
    // fraction of the m octaves. Every knob position must read back within the tolerance.
    for (int sound = 1; sound <= 10; ++sound)
    {
        // Sounds 6 to 10 repeat the spans of 1 to 5: sound 7 covers two octaves, as sound 2 does.
        const int m = sound <= 5 ? sound : sound - 5;
        int worst = 0;
        for (int k = 0; k <= 127; ++k)
        {
            const int note = 36 + (int) std::lround (k * 12.0 * m / 127.0);
            // With sound 2 and k = 8, 8 * 24 / 127 rounds to 2, giving note 38, which reads back
            // as 11: an error of 3.
            const int dial = (int) std::lround ((note - 36) / (12.0 * m) * 127.0);
            worst = std::max (worst, std::abs (dial - k));
        }
        EXPECT_GE (knobTolerance (sound), worst) << "sound " << sound;
        // The upper bound keeps the tolerance tight; without it, a value large enough to hide real
        // differences would pass.
        EXPECT_LE (knobTolerance (sound), worst + 1) << "sound " << sound;
    }

    // Past the note sounds no rounding is forgiven, sampled here at 11 and 47.
    EXPECT_EQ (knobTolerance (11), 0);
    EXPECT_EQ (knobTolerance (47), 0);
}

TEST (FormatView, ShowsBothSidesAndMarksADifferentPlayhead)
{
    View v = agreeing();
    v.rows[1].pluginHead = 9;
    // Muting the first step of row 3 yields the "0x" expected below, while the other rows still
    // print a plain 0. The mark takes the place of one space, so the columns stay aligned.
    v.rows[2].sounds[0] = false;
    const auto text = formatView (v);

    EXPECT_TRUE (text.contains ("setup 4 FOLLOWS CLK GOOD      Locked to Live's tempo.")) << text;
    EXPECT_TRUE (text.contains ("head kiv 4 plugin 9   <> DIFFERENT")) << text;
    EXPECT_TRUE (text.contains ("  kiv      0    8 ")) << text;
    EXPECT_TRUE (text.contains ("  kiv      0x   8 ")) << text;
}
