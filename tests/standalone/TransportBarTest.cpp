// The Standalone's transport bar, on a real transport: what it shows follows what the
// transport does (not what was clicked), and its controls drive the transport. Rendered to
// <build>/ui-snapshots/transport-bar-playing.png for a look.

#include "standalone/TransportBar.h"

#include "support/WaitUntil.h"
#include "ui/Colours.h"
#include "ui/Look.h"
#include "../ui/Snapshot.h"

#include <gtest/gtest.h>

using namespace kiv;
using kiv::standalone::OwnTransport;
using kiv::standalone::TransportBar;
using kiv::standalone::TransportPlanner;

TEST (TransportBar, ShowsWhatTheTransportDoesAndDrivesIt)
{
    KIVRemoteProcessor processor;
    OwnTransport transport (processor, 100.0);
    ui::Look look;
    TransportBar bar (transport);
    bar.setLookAndFeel (&look);
    bar.setBounds (0, 0, TransportBar::designW, TransportBar::designH);

    EXPECT_EQ (bar.playButton.getButtonText(), "PLAY");
    EXPECT_EQ (bar.statusText(), "STOPPED");
    EXPECT_EQ (bar.tempoCell.textFor (bar.tempoCell.value), "100");
    EXPECT_FALSE (bar.syncButton.isEnabled()) << "start/stop sync means nothing without Link";

    bar.playButton.onClick();
    ASSERT_TRUE (kiv::test::waitUntil ([&] { return transport.mode() == TransportPlanner::Mode::Playing; }));
    bar.refresh();
    EXPECT_EQ (bar.playButton.getButtonText(), "STOP");
    EXPECT_TRUE (bar.playButton.getToggleState());
    EXPECT_EQ (bar.statusText(), "PLAYING");

    // The cell sets the tempo; a tempo between whole numbers (a Link peer's) shows as it is.
    bar.tempoCell.onChange (133);
    ASSERT_TRUE (kiv::test::waitUntil ([&] { return std::abs (transport.tempo() - 133.0) < 1e-9; }));
    transport.setTempo (127.5);
    ASSERT_TRUE (kiv::test::waitUntil ([&] {
        bar.refresh();
        return bar.tempoCell.textFor (bar.tempoCell.value) == "127.5";
    }));

    const auto image = bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f);
    saveSnapshot (image, "transport-bar-playing");
    // PLAY lit as a switch that is on: filled white beside its caption.
    EXPECT_TRUE (near (image.getPixelAt (150, 48), ui::white, 10)) << image.getPixelAt (150, 48).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (8, 8), ui::deep)) << "the bar is the app's own, on the dark violet";

    bar.playButton.onClick();
    ASSERT_TRUE (kiv::test::waitUntil ([&] { return transport.mode() == TransportPlanner::Mode::Stopped; }));
    bar.refresh();
    EXPECT_EQ (bar.playButton.getButtonText(), "PLAY");
    bar.setLookAndFeel (nullptr);
}
