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
    for (const bool damaged : { false, true })
    {
        SCOPED_TRACE (damaged ? "damaged file" : "good file");
        FreshDefaults fresh;
        FreshDefaults::store ("clockOffset", 12);
        if (damaged)
        {
            ASSERT_TRUE (FreshDefaults::file().replaceWithText ("<PROPERTIES><?x?>a</PROPERTIES>"));
        }

        kiv::KIVRemoteProcessor proc;
        EXPECT_EQ (proc.controller().storedDefaultsRefused(), damaged);
        kiv::ui::SettingsPage page { proc.controller() };
        page.setSize (1568, 776);
        const auto img = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, damaged ? "settings-stored-refused" : "settings-stored-read");

        // The line's orange square, as the hints above it have.
        const int lit = orangePixels (img, { 790, 738, 720, 26 });
        if (damaged)
            EXPECT_GE (lit, 40);
        else
            EXPECT_EQ (lit, 0);
    }
}
