#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST (ProcessorShell, HasSeventyEightParameters)
{
    KIVRemoteProcessor p;
    EXPECT_EQ (p.getParameters().size(), 78);
}
