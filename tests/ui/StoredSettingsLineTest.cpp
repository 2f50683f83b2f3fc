// The settings page says in one line when the per-user settings file was refused, and
// shows no such line when it was read.

#include "EditorFixture.h"
#include "Snapshot.h"

#include "ui/Colours.h"
#include "ui/SettingsPage.h"

#include <gtest/gtest.h>

namespace
{
int orangePixels (const juce::Image& img, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = img.getPixelAt (x, y);
            if (std::abs (c.getRed() - kiv::ui::orange.getRed()) < 40
                && std::abs (c.getGreen() - kiv::ui::orange.getGreen()) < 40
                && std::abs (c.getBlue() - kiv::ui::orange.getBlue()) < 40)
                ++n;
        }
    return n;
}
} // namespace

TEST (StoredSettingsLine, ShownOnlyWhenTheFileWasRefused)
{
    struct Case
    {
        const char* snapshot;
        const char* damage; ///< the whole file; nullptr: the file as the plug-in wrote it
    };
    const Case cases[] = {
        { "settings-stored-read", nullptr },
        { "settings-stored-refused", "<PROPERTIES><?x?>a</PROPERTIES>" },
        // The file that crashed every new instance inside JUCE's reader.
        { "settings-stored-refused-value-shape",
          "<PROPERTIES><VALUE name=\"outPort\"><a>t<b><c/></b></a></VALUE></PROPERTIES>" },
    };
    for (const auto& c : cases)
    {
        const bool damaged = c.damage != nullptr;
        SCOPED_TRACE (c.snapshot);
        FreshDefaults fresh;
        FreshDefaults::store ("clockOffset", 12);
        if (damaged)
        {
            ASSERT_TRUE (FreshDefaults::file().replaceWithText (c.damage));
        }

        kiv::KIVRemoteProcessor proc;
        EXPECT_EQ (proc.controller().storedDefaultsRefused(), damaged);
        EXPECT_EQ (proc.clockSettings().offsetMs.load(), damaged ? 0.0f : 12.0f);
        kiv::ui::SettingsPage page { proc.controller() };
        page.setSize (1568, 776);
        const auto img = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, c.snapshot);

        // The line's orange square, as the hints above it have.
        const int lit = orangePixels (img, { 790, 738, 720, 26 });
        if (damaged)
            EXPECT_GE (lit, 40);
        else
            EXPECT_EQ (lit, 0);
    }
}
