// Proof that the audio callbacks allocate nothing and take no lock, and that the clock
// thread allocates nothing: this binary replaces the global allocation functions and
// pthread_mutex_lock with versions that count what a watched thread does, then plays
// the host through thousands of blocks with starts, stops, loops, jumps, bypasses and
// offline renders.

#include "core/PluginProcessor.h"
#include "support/FakePlayHead.h"
#include "support/LinkPeek.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

using namespace kiv;

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;
thread_local long locks = 0;

// Another thread under watch (the clock thread), identified by its pthread handle.
std::atomic<void*> watchedThread { nullptr };
std::atomic<long> watchedAllocations { 0 };

void* countedAlloc (std::size_t size)
{
    if (counting)
        ++allocations;
    if (auto* watched = watchedThread.load (std::memory_order_relaxed); watched != nullptr && watched == (void*) pthread_self())
        ++watchedAllocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc (size == 0 ? 1 : size);
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_mutex_t*);
    static Fn real = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (counting)
        ++locks;
    return real (m);
}

namespace
{
struct Counted
{
    Counted() { allocations = locks = 0; counting = true; }
    ~Counted() { counting = false; }
};
} // namespace

TEST (AudioThread, BlocksAllocateNothingAndTakeNoLock)
{
    KIVRemoteProcessor p;
    kiv::test::FakePlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    const double beatsPerBlock = 512.0 / (60.0 * 48000.0 / 140.0);
    double ppq = 0.0;
    long blocks = 0;
    {
        Counted counted;
        for (int i = 0; i < 4000; ++i, ++blocks)
        {
            const int phase = i % 400;
            bool playing = phase < 300;
            if (phase == 150)
                ppq = 0.0;          // loop back
            if (phase == 200)
                ppq += 0.2;         // small jump: skipped ticks due at once
            if (phase == 250)
                ppq += 3.0;         // relocation
            head.set (ppq, 140.0, playing);
            p.setNonRealtime (phase >= 100 && phase < 120); // a bounce while playing

            if (phase >= 340 && phase < 350)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);

            if (playing)
                ppq += beatsPerBlock;
        }
    }

    EXPECT_EQ (blocks, 4000);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (locks, 0);
    p.setPlayHead (nullptr);
}

TEST (AudioThread, CountersSeeAllocationsAndLocksWhenTheyHappen)
{
    // Guards the proof above: a counter that never counts would pass it too.
    long seenAllocations = 0, seenLocks = 0;
    {
        Counted counted;
        auto* v = new std::vector<int> (100);
        delete v;
        juce::CriticalSection cs;
        const juce::ScopedLock sl (cs);
        seenAllocations = allocations;
        seenLocks = locks;
    }
    EXPECT_GT (seenAllocations, 0);
    EXPECT_GT (seenLocks, 0);

    // The watch on another thread counts too: here it watches this one.
    watchedAllocations = 0;
    watchedThread = (void*) pthread_self();
    delete new std::vector<int> (10);
    watchedThread = nullptr;
    EXPECT_GT (watchedAllocations.load(), 0);
}

namespace
{
// An output that only counts what it is given, so nothing but the clock thread's own
// work happens on that thread.
struct CountingOutput : kiv::MidiOutputPort
{
    explicit CountingOutput (std::atomic<int>& c) : count (c) {}
    void sendNow (const unsigned char*, int) override { ++count; }
    std::atomic<int>& count;
};

struct OneOutputService : kiv::MidiService
{
    juce::Array<juce::MidiDeviceInfo> outputs() override { return { juce::MidiDeviceInfo ("RT", "rt-1") }; }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
    std::unique_ptr<kiv::MidiOutputPort> openOutput (const juce::String&) override { return std::make_unique<CountingOutput> (bytes); }
    std::unique_ptr<kiv::MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override { return {}; }
    std::atomic<int> bytes { 0 };
};
} // namespace

TEST (ClockThread, SendsAndBooksWithoutAllocating)
{
    OneOutputService service;
    kiv::MidiService::install (&service);
    {
        KIVRemoteProcessor p;
        p.link().openOutput ("RT");
        ASSERT_TRUE (p.link().outputOpen());
        // Starting a thread allocates (JUCE's per-thread bookkeeping); what must not
        // allocate is the thread's work from then on.
        ASSERT_TRUE (kiv::test::waitUntil ([&] { return p.link().clockThreadSettled(); }));
        watchedAllocations = 0;
        watchedThread = kiv::LinkProbe::clockThreadId (p.link());
        ASSERT_NE (watchedThread.load(), nullptr);

        kiv::test::FakePlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        // Half a second of a host at 300 BPM, then a stop: starts, ticks and a stop all
        // pass through the clock thread in real time.
        const double beatsPerBlock = 512.0 / (60.0 * 48000.0 / 300.0);
        double ppq = 0.0;
        for (int i = 0; i < 50; ++i, ppq += beatsPerBlock)
        {
            head.set (ppq, 300.0, i < 45);
            p.processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        }
        for (int i = 0; i < 200 && p.link().clockFifo().numReady() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        watchedThread = nullptr;
        EXPECT_EQ (p.link().clockFifo().numReady(), 0);
        EXPECT_GT (service.bytes.load(), 40);           // Start, a few dozen ticks, Stop
        EXPECT_FALSE (p.tracker().running.load());
        EXPECT_EQ (watchedAllocations.load(), 0);
        p.setPlayHead (nullptr);
    }
    kiv::MidiService::install (nullptr);
}
