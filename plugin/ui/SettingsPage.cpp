// The settings page's controls: how they are built, what each one changes, and how the
// setup check is kept current. What the page draws is in SettingsPagePaint.cpp.

#include "ui/SettingsPage.h"

#include "core/PluginProcessor.h"
#include "ui/Look.h"

#include <cmath>

namespace ui
{
namespace
{
const char* const notConnected = " (not connected)";
constexpr double arrivingWithinMs = 3000.0;
} // namespace

juce::StringArray portChoices (const juce::StringArray& names, const juce::String& wanted)
{
    auto choices = names;
    if (wanted.isNotEmpty() && ! names.contains (wanted))
        choices.add (wanted);
    return choices;
}

void fillPorts (juce::ComboBox& box, const juce::StringArray& names, const juce::String& wanted)
{
    box.clear (juce::dontSendNotification);
    box.addItem ("(none)", 1);

    int selected = 1;
    for (int i = 0; i < names.size(); ++i)
    {
        box.addItem (names[i], i + 2);
        if (names[i] == wanted)
            selected = i + 2;
    }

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
    for (const auto* line : { &check.sendPort, &check.listenPort, &check.answers, &check.followsClock })
        key << (int) line->light << (line->dim ? "w" : "-") << juce::String::fromUTF8 (line->text.c_str()) << "|";
    return key;
}

juce::String offsetText (int ms)
{
    return ms > 0 ? "+" + juce::String (ms) : juce::String (ms);
}

//==============================================================================
SettingsPage::SettingsPage (KIVRemoteProcessor& processor)
    : proc (processor)
{
    for (auto* c : std::initializer_list<juce::Component*> { &outBox, &inBox, &rescanButton, &doneButton,
                                                             &pluginClockButton, &liveClockButton, &cableButton,
                                                             &offsetCell, &channelCell })
        addAndMakeVisible (*c);

    setKind (cableButton, plain);
    cableButton.setClickingTogglesState (true);
    cableButton.setToggleState (proc.cableCheck, juce::dontSendNotification);
    cableButton.setTooltip ("While Live plays, warns you if the KIV stops sending: a pulled cable or the KIV "
                            "switched off. Saved for all projects.");

    setKind (rescanButton, small);
    setKind (doneButton, plain);
    doneButton.setToggleState (true, juce::dontSendNotification);

    outBox.onChange = [this] { portPicked (outBox, outChoices, true); };
    inBox.onChange = [this] { portPicked (inBox, inChoices, false); };
    rescanButton.onClick = [this] { rescan(); };
    doneButton.onClick = [this]
    {
        // Clicking a button that is on would otherwise leave it off.
        doneButton.setToggleState (true, juce::dontSendNotification);
        if (onClose)
            onClose();
    };
    pluginClockButton.onClick = [this] { setClockSource (0); };
    liveClockButton.onClick = [this] { setClockSource (1); };
    cableButton.onClick = [this] { cableCheckClicked(); };

    const int offset = (int) std::nearbyint (proc.clockOffset.load());
    offsetCell.value = juce::jlimit (offsetCell.lo, offsetCell.hi, offset);
    offsetCell.format = offsetText;
    offsetCell.onChange = [this] (int v)
    {
        proc.clockOffset.store ((float) v);
        proc.saveAsDefaults();
    };
    offsetCell.setTooltip ("Negative plays the KIV earlier, positive later. Use it to line the KIV up with Live.");

    channelCell.attach (*proc.remoteCh);
    channelCell.onChange = [this] (int) { proc.saveAsDefaults(); };
    channelCell.setTooltip ("Must match the KIV: hold CHN while powering on, row 2's value. "
                            "Don't play a row on this channel.");

    rescan();
    showClockSource();
    refresh();
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::rescan()
{
    const auto outs = MidiLink::outputNames();
    const auto ins = MidiLink::inputNames();
    outChoices = portChoices (outs, proc.outPortName);
    inChoices = portChoices (ins, proc.inPortName);
    fillPorts (outBox, outs, proc.outPortName);
    fillPorts (inBox, ins, proc.inPortName);
}

void SettingsPage::portPicked (juce::ComboBox& box, const juce::StringArray& choices, bool output)
{
    const int id = box.getSelectedId();
    const auto name = id < 2 ? juce::String() : choices[id - 2];

    if (output)
    {
        proc.outPortName = name;
        proc.link.openOutput (name);
    }
    else
    {
        proc.inPortName = name;
        proc.link.openInput (name);
    }

    proc.saveAsDefaults();
}

void SettingsPage::showClockSource()
{
    // Both follow the one stored value, so exactly one of them is ever on, even after
    // a click on the one that already was.
    const bool plugin = proc.clockSource.load() == 0;
    pluginClockButton.setToggleState (plugin, juce::dontSendNotification);
    liveClockButton.setToggleState (! plugin, juce::dontSendNotification);
}

void SettingsPage::setClockSource (int source)
{
    proc.clockSource.store (source);
    showClockSource();
    proc.saveAsDefaults();
}

void SettingsPage::cableCheckClicked()
{
    proc.cableCheck = cableButton.getToggleState();

    // Off means no more warnings at once, not at the next silence judgement.
    if (! proc.cableCheck)
        proc.clearCableCheck();

    if (proc.props != nullptr)
    {
        proc.props->setValue ("cableCheck", proc.cableCheck);
        proc.props->saveIfNeeded();
    }
}

//==============================================================================
kiv::SetupInput SettingsPage::setupInput (double nowMs) const
{
    kiv::SetupInput in;
    in.outName = proc.outPortName.toStdString();
    in.inName = proc.inPortName.toStdString();
    in.outMissing = proc.outMissing;
    in.outOpen = proc.link.outputOpen.load();
    in.inMissing = proc.inMissing;
    in.inOpen = proc.link.inputOpen.load();
    in.playing = proc.hostPlaying.load() && proc.audioAlive;

    const double last = proc.link.lastIncomingMs.load();
    in.answered = proc.heard || (! proc.cableCheck && last > 0.0);
    in.arriving = in.answered && last > 0.0 && nowMs - last < arrivingWithinMs;
    in.silent = proc.silent;
    in.ownClock = proc.ownClock;
    in.followVerdict = proc.tracker.followVerdict.load();
    in.pluginClock = proc.clockSource.load() == 0;
    return in;
}

juce::Rectangle<int> SettingsPage::checklistArea() const
{
    return juce::Rectangle<int>::leftTopRightBottom (0, 438, 780, 734).getIntersection (getLocalBounds());
}

void SettingsPage::refresh()
{
    const auto check = kiv::checkSetup (setupInput (juce::Time::getMillisecondCounterHiRes()));
    auto key = checkKey (check);

    if (key == shownKey)
        return;

    shownKey = std::move (key);
    shownCheck = check;
    repaint (checklistArea());
}

void SettingsPage::resized()
{
    doneButton.setBounds (getWidth() - 200, 30, 160, 34);
    outBox.setBounds (40, 134, 700, 30);
    inBox.setBounds (40, 220, 700, 30);
    rescanButton.setBounds (780, 130, 140, 34);
    pluginClockButton.setBounds (40, 312, 230, 34);
    liveClockButton.setBounds (282, 312, 230, 34);
    offsetCell.setBounds (780, 280, 186, 70);
    channelCell.setBounds (980, 280, 186, 70);
    cableButton.setBounds (1200, 312, 230, 34);
}
} // namespace ui
