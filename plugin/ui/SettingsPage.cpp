// The settings page's controls: how they are built, what each one changes, and how the
// setup check is kept current. What the page draws is in SettingsPagePaint.cpp.

#include "ui/SettingsPage.h"

#include "core/Controller.h"
#include "ui/Look.h"

#include <cmath>

namespace kiv::ui
{
namespace
{
// Shown in the box only: portPicked looks the name up in the choices list, so the controller gets
// the bare port name without this suffix.
const char* const notConnected = " (not connected)";

/** Selects the item with this text as a user's pick, which notifies the box's listener. */
bool pickItem (juce::ComboBox& box, const juce::String& item)
{
    // The first match wins, so of two ports with the same name this picks the upper one.
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        if (box.getItemText (i) == item)
        {
            // The synchronous notification runs onChange, and with it portPicked, before this
            // returns. Picking the item that is already selected returns true but notifies nobody.
            box.setSelectedId (box.getItemId (i), juce::sendNotificationSync);
            return true;
        }
    }
    return false;
}
} // namespace

juce::StringArray portChoices (const juce::StringArray& names, const juce::String& wanted)
{
    // The order has to mirror the ids fillPorts gives: index i belongs to id i + 2. With names A
    // and B and an absent wanted port C, C gets index 2 here and id 4 there.
    auto choices = names;
    if (wanted.isNotEmpty() && ! names.contains (wanted))
        choices.add (wanted);
    return choices;
}

void fillPorts (juce::ComboBox& box, const juce::StringArray& names, const juce::String& wanted)
{
    // Silent, like the selection at the end: a notification while the box is being rebuilt would
    // reach portPicked and overwrite the stored port.
    box.clear (juce::dontSendNotification);
    box.addItem ("(none)", 1);

    int selected = 1;
    for (int i = 0; i < names.size(); ++i)
    {
        box.addItem (names[i], i + 2);
        if (names[i] == wanted)
            selected = i + 2;
    }

    // Still 1 means that no present port matched. The absent port gets an item of its own, so an
    // unplugged device stays selected instead of turning into "(none)".
    if (wanted.isNotEmpty() && selected == 1)
    {
        selected = names.size() + 2;
        box.addItem (wanted + notConnected, selected);
    }

    box.setSelectedId (selected, juce::dontSendNotification);
}

juce::String checkKey (const kiv::SetupCheck& check)
{
    juce::String key;
    // Everything the checklist draws from a line goes in; whatever is left out here could change
    // without causing a repaint. A light of value 1, not dim, with the text "OK" gives "1-OK|".
    for (const auto* line : { &check.sendPort, &check.listenPort, &check.answers, &check.followsClock })
        key << (int) line->light << (line->dim ? "w" : "-") << juce::String::fromUTF8 (line->text.c_str()) << "|";
    return key;
}

juce::String clockPriorityText (kiv::ClockPriority priority)
{
    // There is no default case, so a compiler can warn when a priority is added. Anything but
    // realtime ends at the warning text below.
    switch (priority)
    {
        case kiv::ClockPriority::realtime: return "Clock timing: real-time. Other programs can't make the KIV late.";
        case kiv::ClockPriority::normal: break;
    }
    return "Clock timing: NOT real-time. Linux: join the audio group (see README).";
}

// Only the plus has to be added, since a negative number brings its own sign and zero has none.
juce::String offsetText (int ms) { return ms > 0 ? "+" + juce::String (ms) : juce::String (ms); }

//==============================================================================
SettingsPage::SettingsPage (Controller& controller) : remote (controller)
{
    for (auto* c :
         std::initializer_list<juce::Component*> { &outBox, &inBox, &rescanButton, &doneButton, &pluginClockButton,
                                                   &hostClockButton, &cableButton, &offsetCell, &channelCell })
        addAndMakeVisible (*c);

    // A switch, not an action: it looks like the rows' ON switches and says its state.
    setKind (cableButton, toggle);
    // The button flips its own state before onClick runs, so cableCheckClicked reads the new state
    // from it.
    cableButton.setClickingTogglesState (true);
    cableButton.setToggleState (remote.cableCheckOn(), juce::dontSendNotification);
    showCableCheck();
    const auto& host = remote.hostTexts();
    hostClockButton.setButtonText (host.hostSendsClock);
    pluginClockButton.setButtonText (host.selfSendsClock);
    cableButton.setTooltip (host.cableTip);

    setKind (rescanButton, small);
    setKind (doneButton, plain);
    doneButton.setToggleState (true, juce::dontSendNotification);

    // The lambdas go through `this` to the member lists, so a pick uses the choices of the latest
    // rescan, not those of construction time.
    outBox.onChange = [this] { portPicked (outBox, outChoices, true); };
    inBox.onChange = [this] { portPicked (inBox, inChoices, false); };
    rescanButton.onClick = [this] {
        rescan();
        // Lists that come back the same would otherwise look as if nothing happened.
        rescanNote = "FOUND " + juce::String (MidiLink::outputNames().size()) + " OUT, "
            + juce::String (MidiLink::inputNames().size()) + " IN";
        repaint (rescanNoteArea());
    };
    doneButton.onClick = [this] {
        // Clicking a button that is on would otherwise leave it off.
        doneButton.setToggleState (true, juce::dontSendNotification);
        // onClose may be unset, and calling an empty std::function throws.
        if (onClose)
            onClose();
    };
    pluginClockButton.onClick = [this] { setClockSource (kiv::ClockSource::Plugin); };
    hostClockButton.onClick = [this] { setClockSource (kiv::ClockSource::Host); };
    cableButton.onClick = [this] { cableCheckClicked(); };

    // The clamp keeps the cell within its range; the controller's value is not written here, only
    // when the cell reports a change.
    offsetCell.value = juce::jlimit (offsetCell.lo, offsetCell.hi, remote.clockOffset());
    offsetCell.format = offsetText;
    offsetCell.onChange = [this] (int v) { remote.setClockOffset (v); };
    offsetCell.setTooltip (host.offsetTip);

    channelCell.attach (*remote.parameters().remoteCh);
    // The cell is attached to the parameter, so the number passed in is ignored; what remains to
    // do is to save the per-user defaults.
    channelCell.onChange = [this] (int) { remote.saveAsDefaults(); };
    channelCell.setTooltip ("The MIDI channel the KIV takes these settings on. Set the same number on the KIV: "
                            "hold CHN while switching it on, then set the channel with row 2. "
                            "Keep every row off this channel.");

    // Filling the boxes notifies nobody, so it cannot store a port although the handlers are
    // already set. The first refresh always stores a check, because a key holds at least its four
    // "|" and shownKey is still empty.
    rescan();
    showClockSource();
    refresh();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::rescan()
{
    // Each name list is read once and used for both the choices and the box. Two separate reads
    // could differ when a device comes or goes in between, and ids would then point at the wrong
    // names.
    const auto outs = MidiLink::outputNames();
    const auto ins = MidiLink::inputNames();
    const auto out = remote.chosenOutput(), in = remote.chosenInput();
    outChoices = portChoices (outs, out);
    inChoices = portChoices (ins, in);
    fillPorts (outBox, outs, out);
    fillPorts (inBox, ins, in);
}

void SettingsPage::portPicked (juce::ComboBox& box, const juce::StringArray& choices, bool output)
{
    const int id = box.getSelectedId();
    // Id 1 is "(none)" and id 0 means no selection; both give an empty name. Otherwise id 4, for
    // example, is choices[2].
    const auto name = id < 2 ? juce::String() : choices[id - 2];

    if (output)
        remote.chooseOutput (name);
    else
        remote.chooseInput (name);
}

// The text must be the item as shown, so an absent port is found only with its " (not connected)"
// suffix.
bool SettingsPage::pickSendPort (const juce::String& item) { return pickItem (outBox, item); }

bool SettingsPage::pickListenPort (const juce::String& item) { return pickItem (inBox, item); }

void SettingsPage::pressDone() { doneButton.triggerClick(); }

void SettingsPage::showClockSource()
{
    // Both follow the one stored value, so exactly one of them is ever on, even after
    // a click on the one that already was.
    const bool plugin = remote.clockSource() == kiv::ClockSource::Plugin;
    // Set silently, because a notification would count as a click and run setClockSource again.
    pluginClockButton.setToggleState (plugin, juce::dontSendNotification);
    hostClockButton.setToggleState (! plugin, juce::dontSendNotification);
    // The hints on the host's own clock output say the opposite in each mode.
    repaint (hintsArea());
}

void SettingsPage::setClockSource (kiv::ClockSource source)
{
    // Stored first, since showClockSource reads the source back from the controller.
    remote.setClockSource (source);
    showClockSource();
}

void SettingsPage::cableCheckClicked()
{
    // Off means no more warnings at once, not at the next silence judgement.
    remote.setCableCheck (cableButton.getToggleState());
    showCableCheck();
}

void SettingsPage::showCableCheck()
{
    // Reads the button and not the controller, so it has to run after the toggle state was set.
    cableButton.setButtonText (cableButton.getToggleState() ? "CABLE CHECK ON" : "CABLE CHECK OFF");
}

//==============================================================================
kiv::SetupInput SettingsPage::setupInput (double nowMs) const { return remote.setupInput (nowMs); }

juce::Rectangle<int> SettingsPage::checklistArea() const
{
    // Has to cover all that paint draws for the four steps: the first light starts at y 448, and
    // the last text has its baseline at 448 + 3 * 70 + 40 = 698.
    return juce::Rectangle<int>::leftTopRightBottom (0, 438, 780, 734).getIntersection (getLocalBounds());
}

void SettingsPage::refresh()
{
    // Stands before the early return below, so a change of clock priority is shown even when the
    // checklist stays the same.
    if (const auto clock = remote.clockPriority(); clock != shownClock)
    {
        shownClock = clock;
        repaint (clockLineArea());
    }

    const auto check = kiv::checkSetup (setupInput (juce::Time::getMillisecondCounterHiRes()));
    auto key = checkKey (check);

    if (key == shownKey)
        return;

    // Key and check are replaced together. Paint reads only shownCheck, so a repaint for another
    // reason draws the last judged state and does not judge anew.
    shownKey = std::move (key);
    shownCheck = check;
    repaint (checklistArea());
}

juce::Rectangle<int> SettingsPage::hintsArea() const
{
    // Covers the two hints that change with the clock source, at baselines 462 and 490. The fixed
    // hints start at 534 and need no repaint.
    return juce::Rectangle<int>::leftTopRightBottom (790, 440, 1568, 500).getIntersection (getLocalBounds());
}

juce::Rectangle<int> SettingsPage::clockLineArea() const
{
    // Encloses the clock line's baseline at 710 and its square, which spans 699 to 706.
    return juce::Rectangle<int>::leftTopRightBottom (790, 690, 1540, 718).getIntersection (getLocalBounds());
}

void SettingsPage::resized()
{
    // Only DONE follows the page's width, 40 pixels from the right edge. The other positions are
    // fixed and match the captions and rules in paint, so the two have to be moved together.
    doneButton.setBounds (getWidth() - 200, 30, 160, 34);
    outBox.setBounds (40, 134, 700, 30);
    inBox.setBounds (40, 220, 700, 30);
    rescanButton.setBounds (780, 130, 140, 34);
    pluginClockButton.setBounds (40, 312, 230, 34);
    hostClockButton.setBounds (282, 312, 230, 34);
    offsetCell.setBounds (780, 280, 186, 70);
    channelCell.setBounds (980, 280, 186, 70);
    cableButton.setBounds (1200, 312, 230, 34);
}
} // namespace kiv::ui
