#pragma once

#include "DemoTransport.h"

#include "standalone/OwnTransport.h"

namespace demo
{
/** The Standalone app's own transport as the demo's: the same OwnTransport (thread,
    planner, Link off) the app runs, driving the demo's processor. */
class AppTransport final : public DemoTransport
{
public:
    AppTransport (kiv::KIVRemoteProcessor& processor, double bpm) : own (processor, bpm) {}

    void start() override {}
    void setPlaying (bool shouldPlay) override { shouldPlay ? own.play() : own.stop(); }
    bool isPlaying() const override { return own.playingOrArmed(); }
    void togglePlaying() override { own.togglePlaying(); }
    void setBpm (double bpm) override { own.setTempo (bpm); }
    double getBpm() const override { return own.tempo(); }
    void setSendsClock (bool) override {}

    kiv::standalone::OwnTransport& transport() { return own; }

private:
    kiv::standalone::OwnTransport own;
};
} // namespace demo
