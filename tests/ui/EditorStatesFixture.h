#pragma once

// The whole editor of a processor on both ports, rendered at its width into pictures
// under the build folder and read back in the front panel's design units (1600 wide).

#include "EditorFixture.h"
#include "Snapshot.h"

#include "support/EditorProbe.h"
#include "support/TrackerFeed.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace kiv::test
{
inline const juce::Colour goodFill { 0xFF1FBF5Bu }, badFill { 0xFFE62E2Du }, unpluggedFill { 0xFF9AA0A6u };

inline void set (juce::RangedAudioParameter* p, int v) { kiv::setPlain (p, v); }

/** Gives row `row` sixteen heard values of message kind `kind` (1 notes .. 4 programs). */
inline void heard (kiv::Tracker& t, int row, int kind)
{
    const int r = row - 1;
    kiv::HeardProbe::lastKind (t.heard, r).store (kind);
    kiv::HeardProbe::valueSeen (t.heard, r).store (true);
    for (int k = 0; k < 16; ++k)
    {
        const int d1 = (k * 9 + 5) % 128;
        kiv::HeardProbe::stepValue (t.heard, r, k).store ((float) d1 / 127.0f);
        kiv::HeardProbe::stepData1 (t.heard, r, k).store (d1);
        kiv::HeardProbe::stepData2 (t.heard, r, k).store (d1);
    }
}

/** The step each row's lit pad shows (0 for none); a row with more than one lit fails. */
inline std::array<int, 3> litPads (const ui::Face& f)
{
    std::array<int, 3> lit {};
    for (size_t i = 0; i < 3; ++i)
        for (int k = 1; k <= 16; ++k)
            if (EditorProbe::pad (EditorProbe::row (f, i + 1), k).playhead)
            {
                EXPECT_EQ (lit[i], 0) << "row " << i + 1 << " has two playheads";
                lit[i] = k;
            }
    return lit;
}

/** Tables of cases name their tests by their `name`. */
inline const auto byName = [] (const auto& info) {
    return juce::String (info.param.name).replaceCharacter ('-', '_').toStdString();
};

/** Dismisses every open menu and waits until their windows have left `layer`, which
    holds nothing else. A menu's window is deleted on a later turn of the message loop,
    and on a loaded machine (or under a sanitizer) that turn may come late. */
inline void closeMenus (juce::Component& layer)
{
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return layer.getNumChildComponents() == 0; }))
        << "a dismissed menu stayed open";
}

/** Opens `box`'s menu as the box would (its items, ticks, look and options) inside
    `layer`, which holds no other window; returns the menu's window, or nullptr if none
    opened. */
inline juce::Component* openMenu (juce::ComboBox& box, juce::Component& layer)
{
    closeMenus (layer);

    juce::Label* label = nullptr;
    for (auto* child : box.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            label = l;

    auto menu = *box.getRootMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().itemID != 0)
            it.getItem().isTicked = it.getItem().itemID == box.getSelectedId();

    menu.setLookAndFeel (&box.getLookAndFeel());
    menu.showMenuAsync (
        box.getLookAndFeel().getOptionsForComboBoxPopupMenu (box, *label).withParentComponent (&layer));
    if (! pumpMessagesUntil ([&] { return layer.getNumChildComponents() == 1; }))
        return nullptr;
    // Let it lay itself out and paint once before anyone takes its picture.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    return layer.getChildComponent (0);
}

/** A stand-in for a 1920 x 1080 screen with the editor on it, and over it a layer scaled
    like the front panel that carries the menus, as a host shows them at the editor's
    scale: both are drawn into one picture without a desktop. (The screen's usable size
    is the display's, under Xvfb 1280 x 1024.) */
struct MenuStage
{
    explicit MenuStage (juce::Component& editor)
    {
        screen.setBounds (0, 0, 1920, 1080);
        screen.addAndMakeVisible (editor);
        editor.setTopLeftPosition (120, 100);
        const float scale = (float) editor.getWidth() / 1600.0f;
        layer.setBounds (0, 0, juce::roundToInt (1920 / scale), juce::roundToInt (1080 / scale));
        layer.setTransform (juce::AffineTransform::scale (scale));
        screen.addAndMakeVisible (layer);
    }

    ~MenuStage()
    {
        closeMenus (layer);
        screen.removeAllChildren();
    }

    juce::Image picture() { return screen.createComponentSnapshot (screen.getLocalBounds(), true, 1.0f); }

    juce::Component screen, layer;
};

class EditorStates : public ::testing::Test, protected EditorFixtureBase
{
protected:
    // The pictures show the texts in Live, the host the plug-in was first made for.
    EditorStates() { proc.controller().setHost ("Ableton Live"); }

    ~EditorStates() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
    }

    /** Both ports chosen and open. */
    void connect()
    {
        proc.engine().portWatch().chooseOutput ("KIV Link Out");
        proc.engine().portWatch().chooseInput ("KIV Link In");
        proc.link().openOutput (proc.controller().chosenOutput());
        proc.link().openInput (proc.controller().chosenInput());
    }

    kiv::KIVRemoteEditor& open()
    {
        editor = std::make_unique<kiv::KIVRemoteEditor> (proc);
        return *editor;
    }

    /** The open editor's front panel, one of its rows (1..3), its settings page. */
    ui::Face& face() { return EditorProbe::face (*editor); }
    ui::RowPanel& rowPanel (int row) { return EditorProbe::row (face(), row); }
    ui::SettingsPage& settingsPage() { return EditorProbe::settings (face()); }

    juce::Image render (const juce::String& name)
    {
        face().refresh (juce::Time::getMillisecondCounterHiRes());
        const auto img = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        saveSnapshot (img, name);
        return img;
    }

    /** The pixel under a design-space point of the front panel, at the editor's size. */
    juce::Colour at (const juce::Image& img, float x, float y) const
    {
        const float s = (float) editor->getWidth() / 1600.0f;
        return img.getPixelAt (juce::roundToInt (x * s), juce::roundToInt (y * s));
    }

    /** How many pixels of a design-space area are near `colour`. */
    int count (const juce::Image& img, juce::Rectangle<float> area, juce::Colour colour, int tolerance = 40) const
    {
        const float s = (float) editor->getWidth() / 1600.0f;
        const auto px = (area * s).getSmallestIntegerContainer().getIntersection (img.getBounds());
        int n = 0;
        for (int y = px.getY(); y < px.getBottom(); ++y)
            for (int x = px.getX(); x < px.getRight(); ++x)
                n += near (img.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
        return n;
    }

    kiv::KIVRemoteProcessor proc;
    std::unique_ptr<kiv::KIVRemoteEditor> editor;
};
} // namespace kiv::test
