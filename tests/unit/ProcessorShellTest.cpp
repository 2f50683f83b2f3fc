#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, HasSeventyEightParameters)
{
    KIVRemoteProcessor p;
    EXPECT_EQ (p.getParameters().size(), 78);
}
