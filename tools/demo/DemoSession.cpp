#include "DemoSession.h"
#include "AppTransport.h"
#include "HostTransport.h"
#include "ShowcaseSettings.h"

#include "device/NameTables.h"
#include "device/StepWindow.h"

// The plug-in's factory, defined with the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <algorithm>
#include <cmath>

using namespace kiv;

namespace demo
{
namespace
{
// When the scripted user picks the ports and presses play, in ms after the start.
constexpr double pickSendPortAt = 800.0;
constexpr double pickListenPortAt = 1600.0;
constexpr double pressPlayAt = 2400.0;

constexpr double knobTurnEveryMs = 250.0;

// The settings page counts data as arriving while the last message is this recent.

} // namespace

DemoSession::DemoSession (const Options& o) : options (o), walking (o.walk)
{
    // Installed before the processor exists, so its link never sees the system's ports.
    kiv::MidiService::install (&service);

    if (o.standalone)
    {
        auto made = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
        proc.reset (static_cast<KIVRemoteProcessor*> (made.release()));
    }
    else
    {
        proc = std::make_unique<KIVRemoteProcessor>();
    }
    device = std::make_unique<DemoDevice> (service, proc->parameters().remoteCh->get(), o.seed);
    if (o.walksOn)
        device->kiv.setWalkModel (kiv::emulation::EmulatedKiv::WalkModel::WalksOn);

    if (o.standalone)
    {
        auto own = std::make_unique<AppTransport> (*proc, o.bpm);
        app = &own->transport();
        host = std::move (own);
        return;
    }
    auto daw = std::make_unique<HostTransport> (*proc);
    daw->setBpm (o.bpm);
    daw->setClockOutput ([this] (unsigned char status) {
        const std::lock_guard<std::mutex> lock (hostPortLock);
        if (hostPort != nullptr)
            hostPort->sendNow (&status, 1);
    });
    host = std::move (daw);
}

DemoSession::~DemoSession()
{
    stopTimer();
    host.reset();
    hostPort.reset();
    // The link's threads stop and its ports close before the KIV and the service go.
    proc.reset();
    device.reset();
    kiv::MidiService::install (nullptr);
}

void DemoSession::start()
{
    device->setUpRows();

    // The rows as a user would set them up in the editor; the full send that follows
    // the opening of the send port carries them to the KIV.
    setUpShowcaseSettings (proc->parameters());

    startMs = juce::Time::getMillisecondCounterHiRes();
    nextTurnMs = startMs + pressPlayAt;
    host->start();
    startTimer (20);
}

double DemoSession::elapsedMs() const { return juce::Time::getMillisecondCounterHiRes() - startMs; }

namespace
{
template <typename Wanted>
Wanted* findInside (juce::Component* c)
{
    if (c == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Wanted*> (c))
        return found;
    for (auto* child : c->getChildren())
        if (auto* found = findInside<Wanted> (child))
            return found;
    return nullptr;
}

bool allGood (const kiv::SetupCheck& c)
{
    return c.sendPort.light == kiv::SetupLight::Good && c.listenPort.light == kiv::SetupLight::Good
        && c.answers.light == kiv::SetupLight::Good && c.followsClock.light == kiv::SetupLight::Good;
}
} // namespace

void DemoSession::attachEditor (juce::Component* editor)
{
    face = findInside<ui::Face> (editor);
    page = findInside<ui::SettingsPage> (editor);
}

void DemoSession::pickPort (bool sendPort)
{
    const juce::String name = sendPort ? DemoDevice::toKivPort : DemoDevice::fromKivPort;

    if (page != nullptr)
    {
        // As a user does it: fresh port lists, then the port picked in its box. The page
        // saves the choice as the default, which only reaches the demo's own HOME.
        page->rescan();
        if (sendPort ? page->pickSendPort (name) : page->pickListenPort (name))
            return;
    }

    // No page to click on: the same command the page gives. The demo's HOME is a
    // temporary folder, so the defaults this saves go nowhere that lasts.
    if (sendPort)
        proc->controller().chooseOutput (name);
    else
        proc->controller().chooseInput (name);
}

void DemoSession::keepHostClock()
{
    const bool wanted = proc->controller().clockSource() == kiv::ClockSource::Host;
    juce::String id;
    if (wanted)
        for (const auto& d : service.outputs())
            if (d.name == DemoDevice::toKivPort)
                id = d.identifier;

    if (id != hostPortId)
    {
        auto port = id.isEmpty() ? nullptr : service.openOutput (id);
        const std::lock_guard<std::mutex> lock (hostPortLock);
        hostPort = std::move (port);
        hostPortId = id;
    }
    host->setSendsClock (wanted);
}

void DemoSession::timerCallback()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    const double t = now - startMs;

    keepHostClock();

    if (busy && now >= nextHoldMs)
    {
        service.holdInputThread (20.0 + 40.0 * holds.nextDouble());
        nextHoldMs = now + 1000.0 + 1000.0 * holds.nextDouble();
    }

    if (scriptStep == 0 && t >= pickSendPortAt)
    {
        pickPort (true);
        ++scriptStep;
    }
    if (scriptStep == 1 && t >= pickListenPortAt)
    {
        pickPort (false);
        ++scriptStep;
    }
    if (scriptStep == 2 && t >= pressPlayAt && proc->link().pendingCount() == 0)
    {
        if (! options.stopped)
            host->setPlaying (true);
        ++scriptStep;
    }

    while (nextKey < options.keys.size() && t >= options.keys[nextKey].atMs)
        pressKey (options.keys[nextKey++].key);

    // The user closes the page once the whole check has been green for a moment.
    if (scriptStep == 3 && page != nullptr)
    {
        if (! allGood (kiv::checkSetup (proc->controller().setupInput (now))))
            allGoodSinceMs = 0.0;
        else if (allGoodSinceMs == 0.0)
            allGoodSinceMs = now;
        else if (now - allGoodSinceMs > 1500.0)
        {
            if (page->isVisible())
                page->pressDone();
            ++scriptStep;
        }
    }

    const bool settling = options.headless() && t > options.headlessSeconds * 1000.0 - settleMs;
    if (walking && ! settling && scriptStep >= 3 && now >= nextTurnMs)
    {
        device->turnRandomKnob();
        nextTurnMs = now + knobTurnEveryMs;
    }

}

bool DemoSession::pressKey (juce::juce_wchar key)
{
    // What each key does; demoKeys() lists them, with their names and help.
    switch (juce::CharacterFunctions::toLowerCase (key))
    {
        case ' ': togglePlay(); return true;
        case '+':
        case '=': changeTempo (5.0); return true;
        case '-':
        case '_': changeTempo (-5.0); return true;
        case 'w': toggleWalk(); return true;
        case 'k': turnKnob(); return true;
        case 'c': toggleOwnClock(); return true;
        case 'o': togglePower(); return true;
        case 'u': togglePlugged(); return true;
        case 'p': toggleSendPort(); return true;
        case 'h': toggleHostClock(); return true;
        case 'n': togglePluginChannel(); return true;
        case 'r': toggleRemoteChannel(); return true;
        case 'd': nextDirection(); return true;
        case 'x': toggleKeepDirection(); return true;
        case 'e': nextEuclid(); return true;
        case 'j': toggleChain(); return true;
        case 'v': toggleWindow(); return true;
        case 'i': toggleBusyMachine(); return true;
        default: return false;
    }
}

void DemoSession::togglePlay() { host->togglePlaying(); }

void DemoSession::changeTempo (double deltaBpm) { host->setBpm (host->getBpm() + deltaBpm); }

// A KIV that was off, unplugged or on its own clock waits for a Start: the plug-in
// gives it one on the next bar line once it can reach it again, with the transport
// playing on as a musician's DAW would.
void DemoSession::toggleOwnClock() { device->toggleOwnClock(); }

void DemoSession::togglePower() { device->togglePower(); }

void DemoSession::togglePlugged() { device->togglePlugged(); }

// The settings page's choices, made where the musician makes them: in the page's
// boxes and buttons while the editor is open, else through the same controller calls.
void DemoSession::toggleSendPort()
{
    const auto chosen = proc->controller().chosenOutput();
    const juce::String next = chosen.isNotEmpty() ? juce::String() : sendPortBefore;
    if (chosen.isNotEmpty())
        sendPortBefore = chosen;

    if (page != nullptr)
    {
        page->rescan();
        if (page->pickSendPort (next.isEmpty() ? juce::String ("(none)") : next))
            return;
    }
    proc->controller().chooseOutput (next);
}

void DemoSession::toggleHostClock()
{
    const auto next = proc->controller().clockSource() == kiv::ClockSource::Plugin ? kiv::ClockSource::Host
                                                                                   : kiv::ClockSource::Plugin;
    if (page != nullptr)
        page->pickClockSource (next);
    else
        proc->controller().setClockSource (next);
}

void DemoSession::togglePluginChannel()
{
    auto* channel = proc->parameters().remoteCh;
    int next = pluginChannelBefore;
    if (pluginChannelBefore == 0)
    {
        pluginChannelBefore = channel->get();
        next = pluginChannelBefore > 1 ? pluginChannelBefore - 1 : 2;
    }
    else
    {
        pluginChannelBefore = 0;
    }
    // As the settings page's cell sets it: a host gesture, then the per-user default.
    kiv::setPlainNotifying (channel, next);
    proc->controller().saveAsDefaults();
}

void DemoSession::toggleKeepDirection()
{
    auto* mode = proc->parameters().rows[0].mode;
    if (mode->getIndex() != kiv::KeepDirection)
    {
        directionBeforeKeep = mode->getIndex();
        kiv::setPlainNotifying (mode, kiv::KeepDirection);
    }
    else
    {
        kiv::setPlainNotifying (mode, directionBeforeKeep);
    }
}

// The musician's edits while the KIV plays, as the panel's controls would make them.
void DemoSession::nextDirection()
{
    auto* mode = proc->parameters().rows[0].mode;
    const int order[] { kiv::Forward, kiv::Backward, kiv::Bounce, kiv::BounceNoRepeat };
    int next = kiv::Forward;
    for (int i = 0; i < 4; ++i)
        if (mode->getIndex() == order[i])
            next = order[(i + 1) % 4];
    kiv::setPlainNotifying (mode, next);
}

void DemoSession::nextEuclid()
{
    auto& row = proc->parameters().rows[0];
    const int order[] { 8, 5, 3, 16 };
    int next = order[0];
    for (int i = 0; i < 4; ++i)
        if (row.hits->get() == order[i])
            next = order[(i + 1) % 4];
    kiv::setPlainNotifying (row.hits, next);
}

void DemoSession::toggleChain()
{
    auto* chain = proc->parameters().chain;
    kiv::setPlainNotifying (chain, chain->getIndex() == 0 ? 1 : 0);
}

void DemoSession::toggleWindow()
{
    auto& row = proc->parameters().rows[1];
    const bool whole = row.first->get() == 1 && row.last->get() == 16;
    kiv::setPlainNotifying (row.first, whole ? 5 : 1);
    kiv::setPlainNotifying (row.last, whole ? 12 : 16);
}

void DemoSession::toggleRemoteChannel()
{
    const int pluginChannel = proc->parameters().remoteCh->get();
    device->toggleRemoteChannel (pluginChannel);
    // The channels match again: as the musician would, send the KIV everything.
    if (device->listensOn (pluginChannel))
        proc->controller().sendAll();
}

void DemoSession::toggleBusyMachine()
{
    busy = ! busy;
    nextHoldMs = juce::Time::getMillisecondCounterHiRes();
}

void DemoSession::readPlayheads (View& v)
{
    auto kivHeads = [this] {
        std::array<int, 3> heads {};
        for (int r = 1; r <= 3; ++r)
        {
            const auto play = device->kiv.play (r);
            heads[(size_t) r - 1] = play.playing ? play.currentStep : 0;
        }
        return heads;
    };

    // The KIV moves on with every clock pulse; a reading is only kept when the KIV did
    // not move while the plug-in's playheads were read.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        const auto before = kivHeads();
        std::array<int, 3> plugin {};
        for (int r = 0; r < 3; ++r)
            plugin[(size_t) r] = proc->tracker().playheadStep (r);
        const auto after = kivHeads();

        for (int r = 0; r < 3; ++r)
        {
            v.rows[(size_t) r].kivHead = after[(size_t) r];
            v.rows[(size_t) r].pluginHead = plugin[(size_t) r];
        }

        if (before == after)
            return;
    }
}

View DemoSession::view()
{
    const double now = juce::Time::getMillisecondCounterHiRes();
    View v;
    v.seconds = (now - startMs) / 1000.0;
    v.playing = host->isPlaying();
    v.bpm = host->getBpm();
    v.kivPowered = device->powered();
    v.kivPlugged = device->plugged();
    v.kivOwnClock = device->ownClock();
    v.kivRunning = device->kiv.running() && device->powered();
    v.kivWalksOn = device->kiv.walkModel() == kiv::emulation::EmulatedKiv::WalkModel::WalksOn;
    v.heardModel = proc->tracker().heard.walkModel();

    auto& remote = proc->controller();
    v.setup = kiv::checkSetup (remote.setupInput (now));
    const auto facts = remote.footerFacts();
    v.heard = facts.heard;
    v.silent = facts.silent;
    v.ownClock = facts.ownClock;
    v.outMissing = facts.outMissing;
    v.inMissing = facts.inMissing;
    v.banner = remote.banner (now);
    if (face != nullptr)
    {
        // The footer as the front panel last drew it.
        const auto& footer = face->footer();
        v.footerLine = footer.alert.isNotEmpty() ? "ALERT " + footer.alert : footer.line();
        v.toLight = footer.toLight;
        v.fromLight = footer.fromLight;
        v.settingsShown = face->settingsShown();
    }

    const auto sounds = kiv::eventNames();
    const auto& modes = kiv::directionNames();
    const auto chain = device->kiv.chainRows();

    for (int r = 1; r <= 3; ++r)
    {
        auto& row = v.rows[(size_t) r - 1];
        const auto settings = device->kiv.row (r);

        row.row = r;
        row.chained = std::find (chain.begin(), chain.end(), r) != chain.end();
        row.sound =
            juce::String::fromUTF8 (sounds[(size_t) juce::jlimit (0, (int) sounds.size() - 1, settings.sound)].c_str());
        row.direction = modes[(size_t) juce::jlimit (0, (int) modes.size() - 1, settings.direction)];
        row.first = settings.first;
        row.last = settings.last;
        row.pulsesPerStep = settings.pulsesPerStep;
        row.tolerance = knobTolerance (settings.sound);
        row.learnedPulses = (int) proc->tracker().heard.period (r - 1);

        const auto window = kiv::stepWindow (settings.first, settings.last);
        const auto readout = remote.rowReadout (r);

        for (int s = 1; s <= 16; ++s)
        {
            const auto k = (size_t) s - 1;
            row.kivKnob[k] = device->kiv.knob (r, s);
            row.sounds[k] = settings.on && settings.steps[k] && window.contains (s);

            const float value = readout.value[k];
            row.pluginValue[k] = value < 0.0f ? -1 : (int) std::lround (value * 127.0f);
        }
    }

    readPlayheads (v);
    return v;
}

juce::String DemoSession::statusLine() const
{
    juce::String s;
    s << (app != nullptr ? "APP " : "HOST ") << (host->isPlaying() ? "PLAYING" : "STOPPED") << "  " << juce::String (host->getBpm(), 0) << " BPM"
      << "    KIV " << (device->powered() ? "ON" : "OFF") << ", " << (device->plugged() ? "PLUGGED IN" : "UNPLUGGED")
      << ", "
      << (device->ownClock() ? "OWN CLOCK " + juce::String (DemoDevice::ownClockBpm, 0) + " BPM"
                             : "FOLLOWS THE PLUG-IN")
      << ", REMOTE CH " << device->kiv.remoteChannel() << "    KNOB WALK " << (walking ? "ON" : "OFF")
      << (busy ? "    BUSY MACHINE" : "");
    return s;
}
} // namespace demo
