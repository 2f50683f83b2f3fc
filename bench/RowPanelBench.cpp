// Editor costs on the message thread: one 33 ms refresh of the three row panels while
// the device keeps sending values, and one full paint of a row panel at the default
// editor width (the 1600-unit design drawn 1200 px wide).

#include "core/PluginProcessor.h"
#include "support/TrackerFeed.h"
#include "support/LinkPeek.h"
#include "ui/Look.h"
#include "ui/RowPanel.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

using namespace kiv;

namespace
{
juce::ScopedJuceInitialiser_GUI& gui()
{
    static juce::ScopedJuceInitialiser_GUI init;
    return init;
}

/** A processor whose rows have values, a learned step length and a running clock. */
void feed (KIVRemoteProcessor& p, int64_t tick)
{
    auto& t = p.tracker();
    t.ring.bookStart (0.0);
    t.ring.book ({ 0.0, tick, t.ring.run() });
    LinkProbe::markInputOpen (p.link(), true);

    for (int r = 0; r < 3; ++r)
    {
        kiv::HeardProbe::period (t.heard, r).store (6);
        kiv::HeardProbe::lastKind (t.heard, r).store (1);
        kiv::HeardProbe::valueSeen (t.heard, r).store (true);
        for (int k = 0; k < 16; ++k)
        {
            kiv::HeardProbe::stepValue (t.heard, r, k).store ((float) ((k * 7 + r) % 16) / 15.0f);
            kiv::HeardProbe::stepData1 (t.heard, r, k).store (36 + (k * 7 + r) % 48);
        }
    }
}

struct Panels
{
    explicit Panels (KIVRemoteProcessor& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            rows[i] = std::make_unique<ui::RowPanel> (p.controller(), i + 1);
            rows[i]->setBounds (16, 128 + 262 * i, 1568, 252);
            rows[i]->setLookAndFeel (&look);
            rows[i]->setVisible (true);
        }
    }

    ~Panels()
    {
        for (auto& r : rows)
            r->setLookAndFeel (nullptr);
    }

    ui::Look look;
    std::unique_ptr<ui::RowPanel> rows[3];
};
} // namespace

static void RefreshThreeRowsWithValuesArriving (benchmark::State& state)
{
    gui();
    KIVRemoteProcessor p;
    feed (p, 0);
    Panels panels (p);
    int64_t tick = 0;

    for (auto _ : state)
    {
        // Each refresh finds a new value on every row and, every sixth pulse, a new step.
        tick += 2;
        p.tracker().ring.book ({ 0.0, tick, 1 });
        for (int r = 0; r < 3; ++r)
        {
            kiv::HeardProbe::stepValue (p.tracker().heard, r, (tick / 6) % 16).store ((float) (tick % 16) / 15.0f);
            kiv::HeardProbe::generation (p.tracker().heard, r).fetch_add (1);
        }

        for (auto& row : panels.rows)
            row->refresh();
    }
}
BENCHMARK (RefreshThreeRowsWithValuesArriving);

static void FullPaintOfOneRowAt1200 (benchmark::State& state)
{
    gui();
    KIVRemoteProcessor p;
    feed (p, 27);
    Panels panels (p);
    auto& panel = *panels.rows[0];
    panel.refresh();

    const float scale = 1200.0f / 1600.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1568 * scale), juce::roundToInt (252 * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        panel.paintEntireComponent (g, false);
    }
}
BENCHMARK (FullPaintOfOneRowAt1200)->Unit (benchmark::kMicrosecond);
