// A per-user settings file whose shape crashed JUCE's reader in every new instance, so a
// host died loading the plug-in until the file was removed by hand: the instance starts
// from the built-in defaults and says so, plays the KIV once the user names its ports,
// and leaves the file as it was for the user to repair or remove.

#include "core/UserSettingsFile.h"
#include "support/LiveRig.h"

using namespace kiv;
using namespace kiv::test;

namespace
{
const char* const crashingFile = "<PROPERTIES><VALUE name=\"outPort\"><a>t<b><c/></b></a></VALUE></PROPERTIES>";

juce::File settingsFile() { return UserSettingsFile::fileOptions().getDefaultFile(); }

class RefusedSettingsEndToEnd : public LiveRig
{
protected:
    void SetUp() override
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (crashingFile));
        LiveRig::SetUp();
    }

    void TearDown() override
    {
        LiveRig::TearDown();
        settingsFile().deleteFile();
    }
};
} // namespace

TEST_F (RefusedSettingsEndToEnd, StartsFromTheDefaultsSaysSoAndStillPlaysTheDevice)
{
    ASSERT_EQ (std::strlen (crashingFile), 74u);
    auto& remote = processor->controller();
    EXPECT_TRUE (remote.storedDefaultsRefused());
    EXPECT_TRUE (remote.chosenOutput().isEmpty());
    EXPECT_TRUE (remote.chosenInput().isEmpty());
    EXPECT_EQ (processor->parameters().remoteCh->get(), defaultRemoteChannel);

    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);
    ASSERT_TRUE (pumpUntil ([&] { return processor->tracker().heard.period (0) > 0; }, 10000));

    // What the user asks to keep stays in this instance's memory.
    remote.saveAsDefaults();
    remote.flushDefaults();
    EXPECT_EQ (settingsFile().loadFileAsString(), crashingFile);

    // The next instance refuses it just the same.
    KIVRemoteProcessor next;
    EXPECT_TRUE (next.controller().storedDefaultsRefused());
}
