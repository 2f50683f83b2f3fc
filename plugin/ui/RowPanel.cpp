// The row panel's controls: construction, bindings, texts, the clear action and layout.
// What the panel draws and how it keeps itself current is in RowPanelDisplay.cpp.

#include "ui/RowPanel.h"

#include "device/NameTables.h"
#include "core/Controller.h"
#include "ui/Look.h"
#include "ui/RowPanelText.h"

namespace kiv::ui
{
// `rowNumber` counts from 1, the parameter rows from 0. The panel keeps references into the
// controller's parameters, so the controller must outlive it. Each control is set up before its
// attachment is made, because an attachment pushes the parameter's current value into its control
// at once.
RowPanel::RowPanel (Controller& controller, int rowNumber)
    : remote (controller),
      row (rowNumber),
      params (controller.parameters().rows[rowNumber - 1]),
      chain (*controller.parameters().chain)
{
    addAndMakeVisible (onButton);
    addAndMakeVisible (clearButton);
    setKind (onButton, toggle);
    setKind (clearButton, small);

    onButton.setClickingTogglesState (true);
    // On a click the attachment writes the button's toggle state to the parameter, so without
    // toggling on click the value would never change.
    onAttachment = std::make_unique<juce::ButtonParameterAttachment> (*params.on, onButton);

    onButton.setTooltip ("Turns the whole row on or off. Step mutes are kept.");
    clearButton.setTooltip ("Mutes every step in the row and turns its Euclidean pattern off.");
    clearButton.onClick = [this] { clear(); };

    for (int k = 1; k <= 16; ++k)
    {
        auto& pad = pads[k - 1];
        pad = std::make_unique<Pad> (juce::String (k).paddedLeft ('0', 2));
        pad->setClickingTogglesState (true);
        addAndMakeVisible (*pad);
        padAttachments[k - 1] = std::make_unique<juce::ButtonParameterAttachment> (*params.steps[k - 1], *pad);
        pad->setTooltip (padTooltip (k));
    }

    // The attachments map the k-th item (headings not counted) to choice index k, so the
    // menus hold exactly the parameters' choices in their order.
    int id = 1;
    // Ids start at 1 because a JUCE combo box keeps 0 for "nothing selected"; refresh() relies on
    // id = direction + 1 when it enables the Chain item.
    for (auto* name : kiv::directionNames())
        modeBox.addItem (name, id++);

    const auto sounds = kiv::eventNames();
    for (int i = 0; i < (int) sounds.size(); ++i)
    {
        // Each case is the index of a group's first sound, so its heading lands just above that
        // item. Headings use up no id.
        switch (i)
        {
            case kiv::FirstNoteSound: eventBox.addSectionHeading ("NOTES"); break;
            case kiv::FirstTransposableSound: eventBox.addSectionHeading ("NOTES, TRANSPOSABLE"); break;
            case kiv::BendUpAndDown: eventBox.addSectionHeading ("OTHER"); break;
            case kiv::FirstControllerSound: eventBox.addSectionHeading ("CONTROLLERS"); break;
            default: break;
        }
        eventBox.addItem (juce::String::fromUTF8 (sounds[(size_t) i].c_str()), i + 1);
    }

    addAndMakeVisible (modeBox);
    addAndMakeVisible (eventBox);
    // Made only once the menus are filled: selecting the current choice in an empty menu would do
    // nothing.
    modeAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*params.mode, modeBox);
    eventAttachment = std::make_unique<juce::ComboBoxParameterAttachment> (*params.event, eventBox);

    startCell.attach (*params.first);
    endCell.attach (*params.last);
    chanCell.attach (*params.chan);
    soundCell.attach (*params.prog);
    euclidCell.attach (*params.hits);
    rotateCell.attach (*params.rot);

    // Zero has a meaning of its own in these three cells: KEEP for the channel, OFF for the
    // others. Other values get two digits, so 5 reads 05.
    chanCell.format = channelText;
    soundCell.format = offText;
    euclidCell.format = offText;
    const auto aboveZero = [] (int v) { return v > 0; };
    euclidCell.highlight = aboveZero;
    rotateCell.highlight = aboveZero;

    startCell.setTooltip ("First step of the row. With END, sets the row's length.");
    endCell.setTooltip ("Last step before the row loops back to START.");
    chanCell.setTooltip ("Which MIDI channel (synth) this row plays. The knobs listen on it too.");
    soundCell.setTooltip ("Switches this row's synth to sound 1-128 when you change it. OFF sends nothing.");
    euclidCell.setTooltip ("Spreads this many hits evenly over the row and sets the mutes. OFF keeps your own mutes.");
    rotateCell.setTooltip ("Slides the Euclidean pattern along the row.");

    for (auto* cell : { &startCell, &endCell, &chanCell, &soundCell, &euclidCell, &rotateCell })
        addAndMakeVisible (*cell);

    // Paint draws what the last refresh recorded, so there is one before the first paint.
    refresh();
}

// The attachments are declared after the controls, so they are destroyed first and detach while
// their controls still exist.
RowPanel::~RowPanel() = default;

// The writes are listed before the first is made, and only for values that aren't already zero: 5
// hits with steps 1 and 4 playing gives three writes, a cleared row none.
void RowPanel::clear()
{
    std::array<bool, 16> plays {};
    for (int k = 0; k < 16; ++k)
        plays[(size_t) k] = plainValue (params.steps[k]) != 0;

    // Hits go first: with the Euclidean generator off, muting the steps sticks.
    for (const auto& w : clearWrites (plainValue (params.hits), plays))
    {
        // The hits entry carries step 0, which would index -1, so `steps` is read only for the
        // other entries.
        juce::RangedAudioParameter* p =
            w.hits ? static_cast<juce::RangedAudioParameter*> (params.hits) : params.steps[w.step - 1];
        p->beginChangeGesture();
        // The host takes values normalised to 0..1, hence the conversion of plain 0.
        p->setValueNotifyingHost (p->convertTo0to1 (0.0f));
        p->endChangeGesture();
    }
}

juce::Rectangle<int> RowPanel::padBounds (int step)
{
    const int i = step - 1;
    // Pads are 54 wide with gaps of 4, plus 10 more after every fourth: step 4 ends at 394, step 5
    // starts at 408. Step 16 ends at 1120, in line with the sound menu.
    return { 166 + 58 * i + 10 * (i / 4), 168, 54, 62 };
}

// 27 is half the pad width and must change with it, or the dials drift off their pads.
float RowPanel::padCentreX (int step) { return (float) padBounds (step).getX() + 27.0f; }

// Positions are fixed design units, since the editor scales the whole front panel by a transform.
// paint() draws its labels and rules at matching numbers, so move both together.
void RowPanel::resized()
{
    onButton.setBounds (20, 160, 106, 32);
    clearButton.setBounds (20, 200, 106, 32);
    modeBox.setBounds (166, 32, 380, 30);
    eventBox.setBounds (582, 32, 538, 30);

    for (int k = 1; k <= 16; ++k)
        pads[k - 1]->setBounds (padBounds (k));

    // The rows leave room for the underlines at 84 and 160, the columns for the divider at 1370.
    startCell.setBounds (1180, 12, 186, 70);
    endCell.setBounds (1380, 12, 186, 70);
    chanCell.setBounds (1180, 88, 186, 70);
    soundCell.setBounds (1380, 88, 186, 70);
    euclidCell.setBounds (1180, 164, 186, 70);
    rotateCell.setBounds (1380, 164, 186, 70);
}
} // namespace kiv::ui
