#include "core/Controller.h"

#include <cmath>

namespace kiv
{
Controller::Controller (Parameters& parametersToUse, SyncEngine& engineToUse, MidiLink& linkToUse,
                        Tracker& trackerToUse, ClockSettings& clockToUse, WindowSize& windowToUse,
                        UserSettingsFile& defaultsToUse, const HostClock::Published& hostToUse)
    : params (parametersToUse),
      engine (engineToUse),
      link (linkToUse),
      tracker (trackerToUse),
      clock (clockToUse),
      windowSize (windowToUse),
      defaults (defaultsToUse),
      hostClock (hostToUse)
{
    setHost (juce::PluginHostType().getHostDescription());
}

void Controller::setHost (const juce::String& description)
{
    host = { description, kiv::hostTexts (description.toStdString()) };
}

void Controller::chooseOutput (const juce::String& name)
{
    engine.portWatch().chooseOutput (name);
    engine.publishExtras();
    link.openOutput (name);
    saveAsDefaults();
}

void Controller::chooseInput (const juce::String& name)
{
    engine.portWatch().chooseInput (name);
    engine.publishExtras();
    link.openInput (name);
    saveAsDefaults();
}

void Controller::setClockSource (ClockSource source)
{
    clock.source.store (source);
    saveAsDefaults();
}

void Controller::setClockOffset (int ms)
{
    clock.offsetMs.store ((float) juce::jlimit (minClockOffsetMs, maxClockOffsetMs, ms));
    saveAsDefaults();
}

int Controller::clockOffset() const noexcept { return (int) std::nearbyint (clock.offsetMs.load()); }

void Controller::setCableCheck (bool on)
{
    engine.setCableCheck (on);
    storeCableCheck();
}

void Controller::storeCableCheck() { defaults.saveCableCheck (engine.cableCheckOn()); }

void Controller::sendAll() { engine.sendAll(); }

void Controller::saveAsDefaults()
{
    UserSettings d;
    d.cableCheck = engine.cableCheckOn();
    d.outPort = chosenOutput();
    d.inPort = chosenInput();
    d.clockSource = clock.source.load();
    d.clockOffset = juce::roundToInt (clock.offsetMs.load());
    d.remoteChannel = params.remoteCh->get();
    defaults.save (d);
}

ClockPriority Controller::clockPriority() const noexcept { return link.clockPriority(); }

FooterFacts Controller::footerFacts() const
{
    const auto s = link.status();
    FooterFacts f;
    f.openOut = s.outputName;
    f.openIn = s.inputName;
    f.clockSource = clock.source.load();
    f.host = host.description;
    f.chain = plainValue (params.chain);
    for (int i = 0; i < 3; ++i)
    {
        f.first[i] = plainValue (params.rows[i].first);
        f.last[i] = plainValue (params.rows[i].last);
    }
    f.pending = s.pending;

    const auto& ports = engine.portWatch();
    f.outPortName = ports.outName();
    f.inPortName = ports.inName();
    f.outMissing = ports.outMissing();
    f.inMissing = ports.inMissing();
    f.outputOpen = s.outputOpen;
    f.outBusy = s.outputBusy;
    f.inputOpen = s.inputOpen;
    f.silent = engine.cable().isSilent();
    // With the cable check off nothing is "heard"; the lights then go by what arrived,
    // as the setup check's line 3 does, or they would say "waiting" beside "arriving".
    f.heard = engine.cable().hasHeard() || (! engine.cableCheckOn() && link.lastIncomingMs() > 0.0);
    f.ownClock = engine.cable().onOwnClock();
    f.settingsIgnored = engine.remoteCheck().settingsIgnored();
    f.kivChannel = engine.remoteCheck().kivChannel();
    f.remoteChannel = params.remoteCh->get();
    if (! tracker.clockRunning())
        for (int slot = 0; slot < 3 && ! f.knobsLastHeard; ++slot)
            f.knobsLastHeard = tracker.heardRow (slot).valueSeen;
    return f;
}

SetupInput Controller::setupInput (double nowMs) const
{
    const auto& ports = engine.portWatch();
    const auto& check = engine.cable();

    SetupInput in;
    in.outName = ports.outName().toStdString();
    in.inName = ports.inName().toStdString();
    in.outMissing = ports.outMissing();
    in.outOpen = link.outputOpen();
    in.outBusy = link.status().outputBusy;
    in.inMissing = ports.inMissing();
    in.inOpen = link.inputOpen();
    in.playing = hostClock.playing.load() && engine.audioAlive();

    const double last = link.lastIncomingMs();
    in.answered = check.hasHeard() || (! engine.cableCheckOn() && last > 0.0);
    in.arriving = in.answered && last > 0.0 && nowMs - last < arrivingWithinMs;
    in.silent = check.isSilent();
    in.ownClock = check.onOwnClock();
    in.followVerdict = tracker.heard.verdict();
    in.pluginClock = clock.pluginSendsClock();
    in.host = host.description.toStdString();
    in.settingsIgnored = engine.remoteCheck().settingsIgnored();
    in.kivChannel = engine.remoteCheck().kivChannel();
    in.remoteChannel = params.remoteCh->get();
    for (int i = 0; i < 3; ++i)
        in.rowChannel[(size_t) i] = plainValue (params.rows[i].chan);
    return in;
}

RowReadout Controller::rowReadout (int row) const
{
    RowReadout r;
    if (row < 1 || row > 3)
        return r;

    const int s = row - 1;
    r.generation = tracker.displayGeneration (s);
    // A row being forgotten shows nothing heard, even before the input thread got to it.
    const auto heard = tracker.heardRow (s);
    for (size_t k = 0; k < 16; ++k)
    {
        r.value[k] = heard.value[k];
        r.data1[k] = heard.data1[k];
        r.data2[k] = heard.data2[k];
    }
    r.lastKind = heard.lastKind;
    r.valueSeen = heard.valueSeen;
    r.running = tracker.clockRunning();
    const int chan = plainValue (params.rows[s].chan);
    r.channelKind = chan >= 1 && chan <= 16 ? tracker.heard.channelKind (chan - 1) : 0;
    r.pushed = engine.lastPushedConfig();
    r.outputChosen = engine.portWatch().outName().isNotEmpty();
    r.outputOpen = link.outputOpen();
    r.inputOpen = link.inputOpen();
    r.portMissing = engine.portWatch().outMissing() || engine.portWatch().inMissing();
    r.silent = engine.cable().isSilent();
    // The verdict of the phase counts as soon as it is given; the cable check's flag
    // waits for the host to play, and stays until the KIV is back.
    r.ownClock = engine.cable().onOwnClock() || (r.running && tracker.heard.verdict() == FollowVerdict::OwnClock);
    r.settingsIgnored = engine.remoteCheck().settingsIgnored();
    r.kivChannel = engine.remoteCheck().kivChannel();
    r.remoteChannel = params.remoteCh->get();

    // The playhead is worked out from our clock and what the KIV was sent. It is shown
    // only while that says where the KIV is: not while our clock can't reach it (no port
    // to it), the KIV can't be heard, has gone quiet, plays on a clock of its own or
    // ignores the settings; a playhead that ran on (or stood lit) then would show what
    // nobody knows.
    const bool followed = r.outputOpen && ! r.portMissing && r.inputOpen && ! r.silent && ! r.ownClock
                       && ! r.settingsIgnored;
    r.playhead = followed ? tracker.playheadStep (s) : 0;
    return r;
}
} // namespace kiv
