#pragma once

#include "ui/Cell.h"
#include "ui/Pad.h"

#include <array>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "core/Parameters.h"

namespace kiv
{
class Controller;
struct EditorProbe;
}

namespace kiv::ui
{
/** One row of the device: every control for the row's parameters (ON, CLEAR, sixteen
    step pads, direction and sound menus, six value cells), and the display of what the
    device plays on the row (header, dials with values and playhead, overlay line).

    Every control is bound to its host parameter, so an edit is an ordinary host change
    with gestures and host-side changes show up in the controls; the panel sends nothing
    to the device itself. The display is pulled: the front panel calls refresh() every
    33 ms and only the regions whose content changed are repainted. Message thread.
*/
class RowPanel : public juce::Component
{
public:
    RowPanel (Controller& controller, int row);
    ~RowPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Brings tooltips, the direction menu's enablement and the display up to date from
        one readout of the row, repainting only what changed since the last call. */
    void refresh();

    /** The line over the dials as the last refresh left it, or "" when the dials show
        the knobs. */
    juce::String overlayText() const { return lastOverlay; }

    /** The label under the dial of step 1..16 as the last refresh left it. */
    juce::String valueLabel (int step) const;

    /** Mutes every step of the row after switching its Euclidean pattern off; each
        changed parameter is a complete host gesture. */
    void clear();

    // Fixed design geometry, shared by paint, refresh and the layout.
    static juce::Rectangle<int> padBounds (int step);
    static float padCentreX (int step);
    juce::Rectangle<int> dialArea() const;
    /** One step's dial with its value label and playhead mark. */
    juce::Rectangle<int> dialRect (int step) const;
    juce::Rectangle<int> headerArea() const;

private:
    friend struct kiv::EditorProbe; // tests: the controls a user clicks and reads

    /** Whether the row plays at all: an off row shows no playhead and dims everything. */
    bool isOn() const;
    /** Bit k - 1 set for each step k drawn dimmed: muted, outside START..END, or the
        whole row while it is off. */
    int dimMask() const;
    int length() const;

    Controller& remote;
    const int row;
    const Parameters::Row& params;           ///< this row's parameters
    const juce::AudioParameterChoice& chain; ///< the one global the row's look depends on

    juce::TextButton onButton { "ON" };
    juce::TextButton clearButton { "CLEAR" };
    std::unique_ptr<Pad> pads[16];
    juce::ComboBox modeBox;
    juce::ComboBox eventBox;
    Cell startCell { "START", 1, 16 };
    Cell endCell { "END", 1, 16 };
    Cell chanCell { "MIDI CH", 0, 16 };
    Cell soundCell { "SOUND #", 0, 128 };
    Cell euclidCell { "EUCLID", 0, 16 };
    Cell rotateCell { "ROTATE", 0, 15 };

    std::unique_ptr<juce::ButtonParameterAttachment> onAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> padAttachments[16];
    std::unique_ptr<juce::ComboBoxParameterAttachment> modeAttachment;
    std::unique_ptr<juce::ComboBoxParameterAttachment> eventAttachment;

    /** What one dial shows: its value and the message it came in, whether the playhead
        is on it, whether it is dimmed. Refresh records it from its readout, paint draws
        it, and a dial is repainted when it changes. */
    struct DialLook
    {
        float value = -2.0f; // no value ever shows this, so the first refresh paints
        int kind = -1, data1 = -1, data2 = -1;
        bool playing = false, dim = false;
        bool lastHeard = false; // the clock is stopped: the knob may have moved since

        bool operator== (const DialLook& o) const
        {
            return value == o.value && kind == o.kind && data1 == o.data1 && data2 == o.data2
                && playing == o.playing && dim == o.dim && lastHeard == o.lastHeard;
        }
        bool operator!= (const DialLook& o) const { return ! (*this == o); }
    };
    std::array<DialLook, 16> lastDials;

    int lastMode = -1, lastEvent = -1, lastChain = -1, lastPlayhead = -1, lastChan = -1, lastLength = -1;
    juce::String lastOverlay;
    int lastDimMask = 0;
    bool lastOn = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowPanel)
};
} // namespace kiv::ui
