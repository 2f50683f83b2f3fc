#include "DemoSession.h"

#include "device/NameTables.h"
#include "device/StepWindow.h"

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

int soundIndexOfController (int cc)
{
    const auto& list = kiv::ccList();
    const auto it = std::find (list.begin(), list.end(), cc);
    return FirstControllerSound + (it == list.end() ? 0 : (int) (it - list.begin()));
}
} // namespace

DemoSession::DemoSession (const Options& o) : options (o), walking (o.walk)
{
    // Installed before the processor exists, so its link never sees the system's ports.
    kiv::MidiService::install (&service);

    proc = std::make_unique<KIVRemoteProcessor>();
    device = std::make_unique<DemoDevice> (service, proc->parameters().remoteCh->get(), o.seed);
    if (o.walksOn)
        device->kiv.setWalkModel (kiv::emulation::EmulatedKiv::WalkModel::WalksOn);
    host = std::make_unique<HostTransport> (*proc);
    host->setBpm (o.bpm);
    host->setClockOutput ([this] (unsigned char status) {
        const std::lock_guard<std::mutex> lock (hostPortLock);
        if (hostPort != nullptr)
            hostPort->sendNow (&status, 1);
    });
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
    auto& r = proc->parameters().rows;
    kiv::setPlain (r[0].event, 2); // notes over two octaves
    kiv::setPlain (r[0].steps[11], 0);
    kiv::setPlain (r[1].event, soundIndexOfController (74)); // filter cutoff
    kiv::setPlain (r[1].mode, 3);                       // bounce
    kiv::setPlain (r[2].event, 11);                          // pitch bend, up and down
    kiv::setPlain (r[2].mode, 2);                       // backward
    kiv::setPlain (r[2].first, 5);
    kiv::setPlain (r[2].last, 12);
    kiv::setPlain (r[2].steps[7], 0);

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

    // A KIV that was off, unplugged or on its own clock waits for the next Start: restart
    // the transport for the user once the plug-in can reach it again (after a replug,
    // once its ports are open on the interface as plugged in now).
    if (restartAfterSend && proc->link().pendingCount() == 0)
    {
        restartAfterSend = false;
        if (host->isPlaying())
            host->restartFromTop();
    }

    if (restartPending && device->powered() && device->plugged() && ! device->ownClock() && device->ports.portsOpen())
    {
        restartPending = false;
        if (host->isPlaying())
            host->restartFromTop();
    }
}

bool DemoSession::pressKey (juce::juce_wchar key)
{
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
        case 'd': nextDirection(); return true;
        case 'e': nextEuclid(); return true;
        case 'j': toggleChain(); return true;
        case 'v': toggleWindow(); return true;
        case 'r': toggleRemoteChannel(); return true;
        case 'i': toggleBusyMachine(); return true;
        default: return false;
    }
}

void DemoSession::togglePlay() { host->togglePlaying(); }

void DemoSession::changeTempo (double deltaBpm) { host->setBpm (host->getBpm() + deltaBpm); }

void DemoSession::toggleOwnClock()
{
    device->toggleOwnClock();
    if (! device->ownClock())
        restartPending = true;
}

void DemoSession::togglePower()
{
    device->togglePower();
    if (device->powered())
        restartPending = true;
}

void DemoSession::togglePlugged()
{
    device->togglePlugged();
    if (device->plugged())
        restartPending = true;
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
    // The channels match again: as the musician would, send the KIV everything and
    // start again from the top, so that its rows walk their new directions from a Start.
    if (device->listensOn (pluginChannel))
    {
        proc->controller().sendAll();
        restartAfterSend = true;
    }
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

    for (int r = 1; r <= 3; ++r)
    {
        auto& row = v.rows[(size_t) r - 1];
        const auto settings = device->kiv.row (r);

        row.row = r;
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
    s << "HOST " << (host->isPlaying() ? "PLAYING" : "STOPPED") << "  " << juce::String (host->getBpm(), 0) << " BPM"
      << "    KIV " << (device->powered() ? "ON" : "OFF") << ", " << (device->plugged() ? "PLUGGED IN" : "UNPLUGGED")
      << ", "
      << (device->ownClock() ? "OWN CLOCK " + juce::String (DemoDevice::ownClockBpm, 0) + " BPM"
                             : "FOLLOWS THE PLUG-IN")
      << ", REMOTE CH " << device->kiv.remoteChannel() << "    KNOB WALK " << (walking ? "ON" : "OFF")
      << (busy ? "    BUSY MACHINE" : "");
    return s;
}
} // namespace demo
