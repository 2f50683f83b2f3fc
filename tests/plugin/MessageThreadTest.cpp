// JUCE's plug-in message thread for Linux as our LV2 and VST3 wrappers build it (the
// patched copy of juce_LinuxMessageThread.h, see cmake/JucePluginClientPatch.cmake),
// run on its own: it sleeps until there is work, handles what any thread posts to it,
// and ends as soon as it is stopped, as a host that drives the event loop itself
// stops it, or when the last instance lets it go.

#include <gtest/gtest.h>

// As the wrappers do: the thread opens the X display, declared with the X headers (which
// define None and friends, so they come after GoogleTest).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
bool handledOnTheMessageThread (juce::MessageThread& thread)
{
    struct Outcome
    {
        juce::WaitableEvent handled;
        std::atomic<bool> onIt { false };
    };
    auto outcome = std::make_shared<Outcome>();
    juce::Thread* expected = &thread;
    juce::MessageManager::callAsync ([outcome, expected] {
        outcome->onIt = juce::MessageManager::getInstance()->isThisTheMessageThread()
                        && juce::Thread::getCurrentThread() == expected;
        outcome->handled.signal();
    });
    return outcome->handled.wait (10000) && outcome->onIt;
}

double stopMs (juce::MessageThread& thread)
{
    const auto start = std::chrono::steady_clock::now();
    thread.stop();
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

// One test, because the thread's destructor ends the process's dispatch loop for good:
// nothing can be posted after it.
TEST (PluginMessageThread, HandlesWhatIsPostedAndStopsAsSoonAsAsked)
{
    auto thread = std::make_unique<juce::MessageThread>();
    ASSERT_TRUE (thread->isRunning());

    // Posted from the test's thread and from one of its own, while the thread sleeps.
    EXPECT_TRUE (handledOnTheMessageThread (*thread));
    bool fromAnother = false;
    std::thread ([&] { fromAnother = handledOnTheMessageThread (*thread); }).join();
    EXPECT_TRUE (fromAnother);

    // A host that drives the event loop stops the thread and later starts it again. It
    // sleeps with a two-second timeout, so a stop that did not wake it would take a
    // second on average: the middle of nine stops says which it was.
    std::vector<double> stops;
    for (int i = 0; i < 9; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // asleep by now
        stops.push_back (stopMs (*thread));
        EXPECT_FALSE (thread->isRunning());
        thread->start();
        ASSERT_TRUE (thread->isRunning());
    }
    std::nth_element (stops.begin(), stops.begin() + 4, stops.end());
    EXPECT_LT (stops[4], 500.0) << "ms for the middle stop";

    EXPECT_TRUE (handledOnTheMessageThread (*thread)) << "after starting again";

    // The last instance going: the destructor ends the dispatch loop, then stops.
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    thread.reset();
}
