#pragma once

#include "ui/FooterText.h"
#include "ui/RowPanel.h"
#include "ui/SettingsPage.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kiv
{
class Controller;
struct EditorProbe;
}

namespace kiv::ui
{
/** The whole front panel (message thread) on its fixed 1600 x 952 design canvas: the header with the
    wordmark, the turning ball and the CHAIN / KIV / VIEW buttons, the three row panels
    (or the settings page over them), and the footer with the status line, the alarm or
    passing notice and the TO KIV / FROM KIV lights.

    The editor window scales it as a whole and calls refresh() every 33 ms; refresh
    repaints only the ball's small area and, when its content changed, the footer.
*/
class Face : public juce::Component
{
public:
    explicit Face (Controller& controller);
    ~Face() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Advances the ball and brings the rows, the settings page (while shown) and the
        footer up to date. `nowMs` is the high-resolution millisecond counter. */
    void refresh (double nowMs);

    /** What the footer is made from, as it is now. */
    FooterFacts footerFacts() const;

    /** What the footer shows, as the last refresh left it. */
    struct Footer
    {
        juce::String status, alert, notice;
        int toLight = -1, fromLight = -1; ///< footer light states, see toLightState

        /** The line in view: the alarm, else a passing notice, else the status line. */
        const juce::String& line() const { return alert.isNotEmpty() ? alert : notice.isNotEmpty() ? notice : status; }

        bool operator== (const Footer& o) const
        {
            return status == o.status && alert == o.alert && notice == o.notice && toLight == o.toLight
                && fromLight == o.fromLight;
        }
        bool operator!= (const Footer& o) const { return ! (*this == o); }
    };
    const Footer& footer() const { return shownFooter; }

    /** Whether the settings page covers the rows. */
    bool settingsShown() const { return settings.isVisible(); }

    /** SETTINGS: shows the page with fresh port lists, or hides it. */
    void toggleSettings();

    static juce::Rectangle<int> footerArea() { return { 0, 918, 1600, 34 }; }
    /** Where the footer's lines start, and where its lights ("TO KIV") begin. */
    static constexpr int statusX = 48, alertX = 68, lightsX = 1290;
    /** The ball's area as refresh repaints it: whole units, one more on every side. */
    juce::Rectangle<int> ballRepaintArea() const;

    std::function<void()> onFit;

private:
    friend struct kiv::EditorProbe; // tests: the controls a user clicks and reads

    void paintHeader (juce::Graphics&);
    void paintFooter (juce::Graphics&);

    Controller& remote;

    juce::Image still, frames, mark;
    int frameCount = 107;
    int frameW = 202, frameH = 212;
    int frameCols = 11;
    int frame = 0;
    juce::Rectangle<float> wordArea, ballArea;

    juce::TextButton chainButtons[4];
    juce::TextButton sendAllButton { "SEND ALL" };
    juce::TextButton autoSendButton { "AUTO-SEND" };
    juce::TextButton settingsButton { "SETTINGS" };
    juce::TextButton fitButton { "FIT" };
    juce::Point<int> captions[3];

    std::unique_ptr<juce::ParameterAttachment> chainAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> autoSendAttachment;

    std::unique_ptr<RowPanel> rowPanels[3];
    SettingsPage settings;

    Footer shownFooter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Face)
};
} // namespace kiv::ui
