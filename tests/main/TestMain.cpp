// Every test binary starts here: HOME points at a fresh folder of its own before JUCE
// or the processor can touch the per-user properties file, and a JUCE message manager
// exists for the whole run.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

int main (int argc, char** argv)
{
    std::string base = std::getenv ("KIV_TEST_TMP") != nullptr ? std::getenv ("KIV_TEST_TMP") : "/tmp";
    juce::File (base).createDirectory();
    std::string pattern = base + "/home-XXXXXX";
    if (char* made = mkdtemp (pattern.data()))
        setenv ("HOME", made, 1);
    else
        return 99;

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::File (pattern).deleteRecursively();
    return result;
}
