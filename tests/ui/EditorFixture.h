#pragma once

#include "core/PluginProcessor.h"
#include "emulation/VirtualMidiService.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

/** Removes the per-user defaults file when built and again when destroyed, so each
    test starts as a fresh install and leaves nothing for the next one. Declare it
    before the processor: it must go after the processor has written its last word. */
struct FreshDefaults
{
    FreshDefaults() { file().deleteFile(); }
    ~FreshDefaults() { file().deleteFile(); }

    static juce::File file() { return kiv::UserSettingsFile::fileOptions().getDefaultFile(); }

    /** The defaults as they are on disk now. */
    static juce::PropertiesFile onDisk() { return juce::PropertiesFile (kiv::UserSettingsFile::fileOptions()); }

    /** Writes defaults before the processor reads them. */
    static void store (const juce::String& key, const juce::var& value)
    {
        auto f = onDisk();
        f.setValue (key, value);
        f.save();
    }
};

/** A processor on a virtual MIDI service with the KIV's two ports plugged. */
struct EditorFixtureBase
{
    FreshDefaults fresh;
    kiv::emulation::ScopedVirtualMidi midi;
    int outDevice = midi->plugOutput ("KIV Link Out");
    int inDevice = midi->plugInput ("KIV Link In");
};

/** Clicks a button the way the user does (toggling it if it toggles), by letting the
    message loop deliver the click. */
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMs = 5000)
{
    // On a busy machine the message loop (and the processor's 10 ms timer on it) may take
    // far longer than usual: wait for what is asked, not for a fixed time.
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return condition();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** Runs the message loop until every message posted before this call has been
    delivered: a marker posted now runs after them, as the queue keeps its order. */
inline void drainMessages()
{
    auto done = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([done] { *done = true; });
    if (! pumpMessagesUntil ([&] { return *done; }, 60000))
        ADD_FAILURE() << "the message loop did not reach a message posted a minute ago";
}

inline void click (juce::Button& b)
{
    b.triggerClick(); // posts the click; the user's click arrives the same way
    drainMessages();
}
