#pragma once

#include "core/SyncEngine.h"

namespace kiv
{
/** Puts a sync engine into the states a display test must show, without playing the
    seconds of device traffic that would lead there. Only tests use it (the engine, its
    cable check and its port watch name it a friend). */
struct EngineProbe
{
    static bool& heard (SyncEngine& e) { return e.check.heard; }
    static bool& silent (SyncEngine& e) { return e.check.silent; }
    static bool& ownClock (SyncEngine& e) { return e.check.ownClock; }
    static bool& armed (SyncEngine& e) { return e.check.armed; }
    static double& armedAt (SyncEngine& e) { return e.check.armedAt; }
    static double& lastSeenIn (SyncEngine& e) { return e.check.lastSeenIn; }
    static bool& outMissing (SyncEngine& e) { return e.ports.outGone; }
    static bool& inMissing (SyncEngine& e) { return e.ports.inGone; }
    static bool& outputWasOpen (SyncEngine& e) { return e.outputWasOpen; }
    static bool& settingsIgnored (SyncEngine& e) { return e.remote.ignored; }
    /** The KIV was last heard taking the settings on `channel`; they go out on `ours`. */
    static void tookOn (SyncEngine& e, int channel, int ours)
    {
        e.remote.tookChannel = channel;
        e.remote.sentOn = ours;
    }

    static double bannerUntil (SyncEngine& e) { return e.bannerUntil; }

    static void banner (SyncEngine& e, const juce::String& text, double untilMs)
    {
        e.bannerText = text;
        e.bannerUntil = untilMs;
    }
};
} // namespace kiv
