#pragma once

#include "core/ClockSettings.h"
#include "device/RemoteChannel.h"
#include "device/SetupCheck.h"
#include "midi/DeviceLink.h"
#include "ui/Cell.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kiv
{
class Controller;
struct EditorProbe;
}

namespace kiv::ui
{
/** The page on which the user wires the plug-in to the KIV: the two MIDI ports, who
    sends the clock, the clock offset, the KIV's remote channel and the cable check,
    with the four-step setup check and a column of hints below.

    Every choice made here goes to the controller at once and, except the cable check
    (kept only per user), into the per-user defaults too, so new projects start from
    it. The front panel refreshes the page only while it is shown. Message thread.
*/
class SettingsPage : public juce::Component
{
public:
    explicit SettingsPage (Controller& controller);
    ~SettingsPage() override;

    /** Refills both port boxes from the ports present now. */
    void rescan();

    /** Judges the setup check afresh; repaints the checklist only when it changed. */
    void refresh();

    void resized() override;
    void paint (juce::Graphics&) override;

    /** The facts the checklist is judged from, as they are at `nowMs`. */
    kiv::SetupInput setupInput (double nowMs) const;

    /** The area of the page the checklist occupies. */
    juce::Rectangle<int> checklistArea() const;

    /** Called by DONE; the front panel hides the page. */
    std::function<void()> onClose;

    /** Picks the item with this text in the send (or listen) port's box, as the user
        does; false when the box has no such item. */
    bool pickSendPort (const juce::String& item);
    bool pickListenPort (const juce::String& item);

    /** Clicks DONE as the user does: the message loop delivers the click. */
    void pressDone();

    /** Does what a click on PLUGIN SENDS CLOCK, or on the host's button, does. */
    void pickClockSource (kiv::ClockSource source) { setClockSource (source); }

    juce::Rectangle<int> rescanNoteArea() const { return { 930, 130, 600, 34 }; }

    /** The area of the hint line on the clock thread's scheduling. */
    juce::Rectangle<int> clockLineArea() const;
    /** Where the hints about the host's own clock output are drawn. */
    juce::Rectangle<int> hintsArea() const;

private:
    friend struct kiv::EditorProbe; // tests: the controls a user clicks and reads

    void portPicked (juce::ComboBox& box, const juce::StringArray& choices, bool output);
    void setClockSource (kiv::ClockSource source);
    void showClockSource();
    void cableCheckClicked();
    void showCableCheck();

    Controller& remote;

    // What the page shows, as the last refresh judged it.
    kiv::SetupCheck shownCheck;
    juce::String shownKey;
    kiv::ClockPriority shownClock = kiv::ClockPriority::normal;

    /** What the last RESCAN found, beside its button; empty until it is pressed. */
    juce::String rescanNote;

    juce::ComboBox outBox, inBox;
    juce::TextButton rescanButton { "RESCAN" };
    juce::TextButton doneButton { "DONE" };
    juce::TextButton pluginClockButton { "PLUGIN SENDS CLOCK" };
    juce::TextButton hostClockButton; ///< "LIVE SENDS CLOCK", or the name of the user's host
    juce::TextButton cableButton { "CABLE CHECK ON" };
    Cell offsetCell { "CLOCK OFFSET MS", minClockOffsetMs, maxClockOffsetMs };
    Cell channelCell { "REMOTE CHANNEL", minRemoteChannel, maxRemoteChannel };

    /** The port name behind each box item from id 2 on: a "NAME (not connected)" item
        stands for NAME, so picking it again keeps the chosen port as it was. */
    juce::StringArray outChoices, inChoices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPage)
};

/** Fills a port box: "(none)" with id 1, then the names with ids from 2, and, when
    `wanted` is chosen but absent, "wanted (not connected)" last. Selects the wanted
    item (the last of equal names) or "(none)", without notifying anyone. */
void fillPorts (juce::ComboBox& box, const juce::StringArray& names, const juce::String& wanted);

/** The names behind the items fillPorts makes from id 2 on, in id order. */
juce::StringArray portChoices (const juce::StringArray& names, const juce::String& wanted);

/** A checklist as one comparable string: per line its light, "w" when dim or "-",
    its text and "|". */
juce::String checkKey (const kiv::SetupCheck& check);

/** The settings page's line on how the clock thread is scheduled, in plain words, with
    what to do when it is not real-time. */
juce::String clockPriorityText (kiv::ClockPriority priority);

/** The line the page shows when the per-user settings file was refused. */
inline constexpr const char* storedSettingsRefusedText = "Stored settings could not be read and were not used.";

/** The clock offset cell's text: "+12", "0", "-5". */
juce::String offsetText (int ms);
} // namespace kiv::ui
