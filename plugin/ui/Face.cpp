// The front panel's construction, layout and periodic refresh. Its drawing is in
// FacePaint.cpp; the footer's texts and lights are decided in FooterText.cpp.

#include "ui/Face.h"

#include "core/Controller.h"
#include "ui/Fonts.h"
#include "ui/Look.h"
#include "ui/Painters.h"

#include <BinaryData.h>

#include <cmath>
#include <vector>

namespace kiv::ui
{
namespace
{
struct ChainChoice
{
    const char* caption;
    int width;
    const char* tip;
};

// A null tip is the host's chain tip: joined rows start over with the host's transport.
// "ALL" names no length: rows shortened by START and END make the chain shorter than
// 48 steps, and the footer counts them.
const ChainChoice chainChoices[4] = {
    { "SEPARATE", 116, "Each row loops on its own." },
    { "1 > 2", 80, nullptr },
    { "2 > 3", 80, nullptr },
    { "ALL", 92, nullptr },
};

juce::Image picture (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

/** A footer line starting at x fits when it ends clearly apart from "TO KIV", as drawn
    where a design unit spans `scale` device pixels (in small windows the text is drawn
    larger than designed, to stay legible). */
LineFits footerLineFits (int x, float scale)
{
    return [x, scale] (const juce::String& line) {
        return (float) x + lineWidth (mono (11.0f, true), line, scale) <= (float) (Face::lightsX - 40);
    };
}
} // namespace

Face::Face (Controller& controller) : remote (controller), settings (controller)
{
    still = picture (BinaryData::wordmark_strip_png, BinaryData::wordmark_strip_pngSize);
    frames = picture (BinaryData::ball_frames_png, BinaryData::ball_frames_pngSize);
    mark = picture (BinaryData::brand_mark_png, BinaryData::brand_mark_pngSize);

    // The strip is drawn 62 high with its aspect kept; the ball sits in its gap,
    // 278 strip pixels from the left, at the same height.
    wordArea = { 26.0f, 15.0f, 62.0f * (float) still.getWidth() / (float) juce::jmax (still.getHeight(), 1), 62.0f };
    const float s = 62.0f / (float) frameH;
    ballArea = { 26.0f + 278.0f * s, 15.0f, (float) frameW * s, (float) frameH * s };

    for (int k = 0; k < 4; ++k)
    {
        auto& b = chainButtons[k];
        b.setButtonText (chainChoices[k].caption);
        setKind (b, plain);
        // The buttons never toggle themselves: the attachment lights the one that
        // matches the parameter, so automation moves the light too.
        b.onClick = [this, k] {
            if (chainAttachment != nullptr)
                chainAttachment->setValueAsCompleteGesture ((float) k);
        };
        b.setTooltip (chainChoices[k].tip != nullptr ? juce::String (chainChoices[k].tip)
                                                     : juce::String (remote.hostTexts().chainTip));
        addAndMakeVisible (b);
    }

    chainAttachment = std::make_unique<juce::ParameterAttachment> (*remote.parameters().chain, [this] (float v) {
        const int r = juce::roundToInt (v);
        for (int k = 0; k < 4; ++k)
            chainButtons[k].setToggleState (r == k, juce::dontSendNotification);
    });
    chainAttachment->sendInitialUpdate();

    autoSendButton.setClickingTogglesState (true);
    autoSendAttachment =
        std::make_unique<juce::ButtonParameterAttachment> (*remote.parameters().autoSend, autoSendButton);

    for (auto* b : { &sendAllButton, &autoSendButton, &settingsButton, &fitButton })
    {
        setKind (*b, plain);
        addAndMakeVisible (*b);
    }

    sendAllButton.setTooltip ("Copies everything on screen to the KIV.");
    autoSendButton.setTooltip (remote.hostTexts().autoSendTip);
    settingsButton.setTooltip ("MIDI ports, clock and remote channel.");
    fitButton.setTooltip ("Fills the screen. Click again to go back.");

    sendAllButton.onClick = [this] { remote.sendAll(); };
    settingsButton.onClick = [this] { toggleSettings(); };
    fitButton.onClick = [this] {
        if (onFit)
            onFit();
    };

    for (int i = 0; i < 3; ++i)
    {
        rowPanels[i] = std::make_unique<RowPanel> (remote, i + 1);
        addAndMakeVisible (*rowPanels[i]);
    }

    // Added after the rows so that it lies above them.
    addChildComponent (settings);
    settings.onClose = [this] {
        settings.setVisible (false);
        repaint();
    };

    // A first-time user lands on the port setup.
    if (remote.chosenOutput().isEmpty() && remote.chosenInput().isEmpty())
        settings.setVisible (true);
}

Face::~Face() = default;

void Face::toggleSettings()
{
    settings.rescan();
    settings.refresh();
    settings.setVisible (! settings.isVisible());
    repaint();
}

void Face::resized()
{
    struct Item
    {
        juce::Component* component;
        int width;
    };

    const std::vector<std::vector<Item>> groups {
        { { &chainButtons[0], 116 }, { &chainButtons[1], 80 }, { &chainButtons[2], 80 }, { &chainButtons[3], 92 } },
        { { &sendAllButton, 128 }, { &autoSendButton, 136 } },
        { { &settingsButton, 124 }, { &fitButton, 76 } },
    };

    // The groups fill the span from 668 to 1584 with equal gaps between them.
    float used = 0.0f;
    for (const auto& group : groups)
    {
        for (const auto& item : group)
            used += (float) item.width;
        used += 6.0f * (float) (group.size() - 1);
    }
    const float gap = (916.0f - used) / (float) (groups.size() - 1) - 6.0f;

    float x = 668.0f;
    for (size_t g = 0; g < groups.size(); ++g)
    {
        captions[g] = { juce::roundToInt (x), 22 };
        for (const auto& item : groups[g])
        {
            item.component->setBounds (juce::roundToInt (x), 31, item.width, 34);
            x += (float) item.width + 6.0f;
        }
        x += gap;
    }

    for (int i = 0; i < 3; ++i)
        rowPanels[i]->setBounds (16, 128 + 262 * i, 1568, 252);

    settings.setBounds (16, 128, 1568, 776);
}

juce::Rectangle<int> Face::ballRepaintArea() const
{
    return ballArea.getSmallestIntegerContainer().expanded (1).getIntersection (getLocalBounds());
}

FooterFacts Face::footerFacts() const { return remote.footerFacts(); }

void Face::refresh (double nowMs)
{
    for (auto& panel : rowPanels)
        panel->refresh();

    if (settings.isVisible())
        settings.refresh();

    // 20 frames a second whatever else happens; only the ball's own area is redrawn.
    const int f = (int) std::fmod (nowMs / 50.0, (double) frameCount);
    if (f != frame)
    {
        frame = f;
        repaint (ballRepaintArea());
    }

    const auto facts = footerFacts();
    const float scale = juce::Component::getApproximateScaleFactorForComponent (this);
    Footer now;
    now.status = statusLine (facts, footerLineFits (statusX, scale));
    now.alert = alertLine (facts, footerLineFits (alertX, scale));
    now.notice = remote.banner (juce::Time::getMillisecondCounterHiRes());
    now.toLight = toLightState (facts);
    now.fromLight = fromLightState (facts);

    if (now == shownFooter)
        return;

    shownFooter = std::move (now);
    repaint (footerArea());
}
} // namespace kiv::ui
