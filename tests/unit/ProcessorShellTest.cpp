/*
 * Pins the parameter layout that a host sees: the total, the groups with their IDs and names, and
 * the order inside them. The group tree, the processor's flat list and the refs table are walked
 * together, so a parameter added to one has to appear at the same place in the others.
 */
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST (ProcessorShell, HasSeventyEightParameters)
{
    KIVRemoteProcessor p;
    // Three globals and three rows of 25: 3 + 75 = 78.
    EXPECT_EQ (p.getParameters().size(), 78);
}

TEST (ProcessorShell, ParametersComeInOneGroupForTheGlobalsAndOnePerRowInHostOrder)
{
    KIVRemoteProcessor p;
    const auto groups = p.getParameterTree().getSubgroups (false);
    ASSERT_EQ (groups.size(), 4);

    struct Want
    {
        const char* id;
        const char* name;
        int count;
        const char* firstId;
        const char* lastId;
    };
    const Want want[] = { { "global", "Global", 3, "chain", "autosend" },
                          { "row1", "Row 1", 25, "r1_on", "r1_rot" },
                          { "row2", "Row 2", 25, "r2_on", "r2_rot" },
                          { "row3", "Row 3", 25, "r3_on", "r3_rot" } };

    // The tree's order is the host order, and the refs table follows it exactly.
    int index = 0;
    // The index runs on across the groups and isn't reset: row 1 starts at 3, row 2 at 28, row 3
    // at 53.
    for (int g = 0; g < 4; ++g)
    {
        SCOPED_TRACE (want[g].id);
        EXPECT_EQ (groups[g]->getID(), want[g].id);
        EXPECT_EQ (groups[g]->getName(), want[g].name);
        const auto params = groups[g]->getParameters (false);
        ASSERT_EQ (params.size(), want[g].count);
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getFirst())->getParameterID(), want[g].firstId);
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (params.getLast())->getParameterID(), want[g].lastId);
        for (auto* param : params)
        {
            // Pointers are compared, so the same object must sit in all three places, not one with
            // an equal ID.
            EXPECT_EQ (param, p.getParameters()[index]);
            EXPECT_EQ (param, p.parameters().refs[(size_t) index].param);
            ++index;
        }
    }
}
