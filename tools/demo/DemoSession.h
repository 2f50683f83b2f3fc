#pragma once

#include "DemoDevice.h"
#include "DemoOptions.h"
#include "DemoView.h"
#include "DemoTransport.h"

#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"
#include "ui/Face.h"
#include "ui/SettingsPage.h"

#include <memory>
#include <mutex>

namespace kiv::standalone
{
class OwnTransport;
}

namespace demo
{
/** One demo run: the virtual MIDI service in place of the system's, the emulated KIV on
    its two ports, the real plug-in processor and a host transport driving it.

    After start() it plays what a first-time user does: a moment later the send port is
    picked on the settings page, then the listen port, then play is pressed (unless the
    options say stopped), so the setup check turns green one line after the other; a
    moment after the last line turns green, DONE closes the page and the rows show.
    With the plug-in's editor attached the ports are picked in the page's own boxes;
    without one, through the plug-in's controller, as the page would.
    Everything runs on the message thread except the audio callback, which the
    transport calls from its own thread. With --standalone the transport is the
    Standalone app's own and the processor is made as the app makes it, so its texts
    name the app. */
class DemoSession : private juce::Timer
{
public:
    explicit DemoSession (const Options& options);
    ~DemoSession() override;

    void start();

    /** The plug-in's editor, in which the scripted user picks the ports; may be null.
        It must stay alive until it is detached (null) or the session ends. */
    void attachEditor (juce::Component* editor);

    /** Milliseconds since start(). */
    double elapsedMs() const;

    /** What the plug-in shows beside what the KIV really does, as of now. */
    View view();

    /** The one status line under the window's editor. */
    juce::String statusLine() const;

    /** One of the window's keys (DemoKeys.h); false for any other. */
    bool pressKey (juce::juce_wchar key);

    // What the keys do.
    void togglePlay();
    void changeTempo (double deltaBpm);
    void toggleWalk() { walking = ! walking; }
    void turnKnob() { device->turnRandomKnob(); }
    void toggleOwnClock();
    void togglePower();
    void togglePlugged();
    void nextDirection();
    void nextEuclid();
    void toggleChain();
    void toggleWindow();
    void toggleRemoteChannel();
    void toggleSendPort();
    void toggleHostClock();
    void togglePluginChannel();
    void toggleKeepDirection();
    /** A busy machine: the MIDI input thread held back 20 to 60 ms every 1 to 2 s, and
        what arrives meanwhile delivered at once, until pressed again. */
    void toggleBusyMachine();

    kiv::KIVRemoteProcessor& processor() { return *proc; }
    DemoDevice& kiv() { return *device; }
    /** The Standalone app's own transport with --standalone, else null (a simulated DAW's). */
    kiv::standalone::OwnTransport* appTransport() { return app; }

    /** The knobs stop wandering this long before a headless run ends, so every step has
        played its final value once more when the last view is taken. */
    static constexpr double settleMs = 3000.0;

private:
    void timerCallback() override;
    void pickPort (bool sendPort);
    void readPlayheads (View& view);
    /** Lets the simulated DAW send the KIV its clock while the plug-in leaves it to the
        DAW, over a port of its own on the KIV's interface, reopened after a replug. */
    void keepHostClock();

    const Options options;
    double startMs = 0.0;
    int scriptStep = 0;
    size_t nextKey = 0;
    bool walking = true;
    bool busy = false;
    double nextHoldMs = 0.0;
    juce::Random holds { 20260104 };
    double nextTurnMs = 0.0;
    double allGoodSinceMs = 0.0;
    juce::String sendPortBefore { DemoDevice::toKivPort }; ///< what the send port goes back to
    int pluginChannelBefore = 0;          ///< the plug-in's remote channel before N, 0 while not moved
    int directionBeforeKeep = kiv::Forward; ///< row 1's direction before X

    kiv::ui::Face* face = nullptr;
    kiv::ui::SettingsPage* page = nullptr;

    kiv::emulation::VirtualMidiService service;
    std::unique_ptr<DemoDevice> device;
    std::unique_ptr<kiv::KIVRemoteProcessor> proc;
    std::unique_ptr<DemoTransport> host;
    kiv::standalone::OwnTransport* app = nullptr;

    // The DAW's own port to the KIV: opened on the message thread, written by the
    // simulated host's engine thread.
    std::mutex hostPortLock;
    std::unique_ptr<kiv::MidiOutputPort> hostPort;
    juce::String hostPortId;
};
} // namespace demo
