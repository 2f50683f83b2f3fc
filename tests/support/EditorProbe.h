#pragma once

#include "ui/PluginEditor.h"

#include <array>

namespace kiv
{
/** The tests' way to the editor's controls: the buttons, boxes and cells a user clicks
    and reads, and what the panels last decided to show. Only tests use it (the editor,
    the front panel, the row panels and the settings page name it a friend). */
struct EditorProbe
{
    // The window.
    static ui::Face& face (KIVRemoteEditor& e) { return e.face; }
    static juce::TooltipWindow& tooltips (KIVRemoteEditor& e) { return e.tooltips; }

    // The front panel.
    static ui::RowPanel& row (const ui::Face& f, int row) { return *f.rowPanels[row - 1]; }
    static ui::SettingsPage& settings (ui::Face& f) { return f.settings; }
    /** CHAIN's buttons: 0 SEPARATE, 1 "1 > 2", 2 "2 > 3", 3 ALL. */
    static juce::TextButton& chainButton (ui::Face& f, int k) { return f.chainButtons[k]; }
    static juce::TextButton& sendAllButton (ui::Face& f) { return f.sendAllButton; }
    static juce::TextButton& autoSendButton (ui::Face& f) { return f.autoSendButton; }
    static juce::TextButton& fitButton (ui::Face& f) { return f.fitButton; }
    static int ballFrame (const ui::Face& f) { return f.frame; }
    /** Where the wordmark is drawn; the header's texts start 26 units right of it. */
    static juce::Rectangle<float> wordArea (const ui::Face& f) { return f.wordArea; }

    // A row panel.
    static ui::Pad& pad (const ui::RowPanel& r, int step) { return *r.pads[step - 1]; }
    static std::array<ui::Pad*, 16> pads (const ui::RowPanel& r)
    {
        std::array<ui::Pad*, 16> all {};
        for (size_t k = 0; k < all.size(); ++k)
            all[k] = r.pads[k].get();
        return all;
    }
    static juce::TextButton& onButton (ui::RowPanel& r) { return r.onButton; }
    static juce::TextButton& clearButton (ui::RowPanel& r) { return r.clearButton; }
    static juce::ComboBox& directionBox (ui::RowPanel& r) { return r.modeBox; }
    static juce::ComboBox& soundBox (ui::RowPanel& r) { return r.eventBox; }
    static ui::Cell& startCell (ui::RowPanel& r) { return r.startCell; }
    static ui::Cell& channelCell (ui::RowPanel& r) { return r.chanCell; }
    static ui::Cell& soundCell (ui::RowPanel& r) { return r.soundCell; }
    static ui::Cell& euclidCell (ui::RowPanel& r) { return r.euclidCell; }
    static ui::Cell& rotateCell (ui::RowPanel& r) { return r.rotateCell; }

    // The settings page.
    static juce::ComboBox& sendPortBox (ui::SettingsPage& p) { return p.outBox; }
    static juce::ComboBox& listenPortBox (ui::SettingsPage& p) { return p.inBox; }
    static juce::TextButton& rescanButton (ui::SettingsPage& p) { return p.rescanButton; }
    static juce::TextButton& doneButton (ui::SettingsPage& p) { return p.doneButton; }
    static juce::TextButton& pluginClockButton (ui::SettingsPage& p) { return p.pluginClockButton; }
    static juce::TextButton& hostClockButton (ui::SettingsPage& p) { return p.hostClockButton; }
    static juce::TextButton& cableButton (ui::SettingsPage& p) { return p.cableButton; }
    static ui::Cell& offsetCell (ui::SettingsPage& p) { return p.offsetCell; }
    static ui::Cell& remoteChannelCell (ui::SettingsPage& p) { return p.channelCell; }
    /** The checklist as the page last judged and drew it. */
    static const SetupCheck& shownCheck (const ui::SettingsPage& p) { return p.shownCheck; }
    static ClockPriority shownClock (const ui::SettingsPage& p) { return p.shownClock; }
    static const juce::String& rescanNote (const ui::SettingsPage& p) { return p.rescanNote; }
};
} // namespace kiv
