// Proof that the audio callbacks allocate nothing and take no lock, that the clock
// thread allocates nothing and takes no lock, that neither does the Standalone's own
// transport thread, which is the app's audio thread, and that the MIDI input thread's
// analysis allocates nothing: this binary replaces the global
// allocation functions and the mutex and read-write lock entry points with versions
// that count what a watched thread does, then plays the host through thousands of
// blocks with starts, stops, loops, jumps, bypasses, offline renders and restarts on a
// bar line asked for by the message thread, and runs the clock thread with the sender
// flooding and the port being swapped under it.

#include "core/PluginProcessor.h"
#include "standalone/OwnTransport.h"
#include "support/FakePlayHead.h"
#include "support/ListeningSimulation.h"
#include "support/LinkPeek.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <pthread.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <mutex>
#include <shared_mutex>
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
std::atomic<long> watchedLocks { 0 };

bool onWatchedThread() noexcept
{
    auto* watched = watchedThread.load (std::memory_order_relaxed);
    return watched != nullptr && watched == (void*) pthread_self();
}

void countLock() noexcept
{
    if (counting)
        ++locks;
    if (onWatchedThread())
        ++watchedLocks;
}

template <typename Fn>
Fn realFunction (const char* name)
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}

void* countedAlloc (std::size_t size)
{
    if (counting)
        ++allocations;
    if (onWatchedThread())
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

// Every way a thread can come to wait for another one's lock: a mutex (JUCE's
// CriticalSection, std::mutex, a condition variable's wait re-taking its mutex) and a
// read-write lock. A try-lock never waits but is counted too: it marks a path that
// shares a lock with someone.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    static auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_lock");
    countLock();
    return real (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static auto real = realFunction<int (*) (pthread_mutex_t*)> ("pthread_mutex_trylock");
    countLock();
    return real (m);
}

extern "C" int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    static auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_rdlock");
    countLock();
    return real (l);
}

extern "C" int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    static auto real = realFunction<int (*) (pthread_rwlock_t*)> ("pthread_rwlock_wrlock");
    countLock();
    return real (l);
}

namespace
{
struct Counted
{
    Counted()
    {
        allocations = locks = 0;
        counting = true;
    }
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
                ppq = 0.0; // loop back
            if (phase == 200)
                ppq += 0.2; // small jump: skipped ticks due at once
            if (phase == 250)
                ppq += 3.0; // relocation
            head.set (ppq, 140.0, playing);
            if (phase >= 200)
            {
                head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 8 });
                head.info.setPpqPositionOfLastBarStart (std::floor (ppq / 3.5) * 3.5);
            }
            if (phase == 30 || phase == 140 || phase == 210)
                p.restartRequest().ask (phase != 140); // the KIV is to start again at the next bar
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
    EXPECT_FALSE (p.restartRequest().pending()) << "no request is left waiting";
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

    // The watch on another thread counts too: here it watches this one, through each
    // kind of lock the clock thread must never take.
    watchedAllocations = 0;
    watchedLocks = 0;
    watchedThread = (void*) pthread_self();
    delete new std::vector<int> (10);
    long locksSeen[4] {};
    {
        juce::CriticalSection cs;
        const juce::ScopedLock sl (cs);
        locksSeen[0] = watchedLocks.exchange (0);
    }
    {
        std::mutex m;
        std::lock_guard<std::mutex> l (m);
        locksSeen[1] = watchedLocks.exchange (0);
    }
    {
        std::mutex m;
        if (m.try_lock())
            m.unlock();
        locksSeen[2] = watchedLocks.exchange (0);
    }
    {
        std::shared_mutex rw;
        std::shared_lock<std::shared_mutex> l (rw);
        locksSeen[3] = watchedLocks.exchange (0);
    }
    watchedThread = nullptr;
    EXPECT_GT (watchedAllocations.load(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_GT (locksSeen[i], 0) << "lock kind " << i;
}

namespace
{
// An output that only counts what it is given, so nothing but the clock thread's own
// work happens on that thread.
struct CountingOutput : kiv::MidiOutputPort
{
    CountingOutput (std::atomic<int>& c, std::atomic<int>& m) : count (c), messages (m) {}
    void sendNow (const unsigned char*, int size) override
    {
        ++count;
        if (size > 1)
            ++messages;
    }
    std::atomic<int>& count;
    std::atomic<int>& messages;
};

struct OneOutputService : kiv::MidiService
{
    juce::Array<juce::MidiDeviceInfo> outputs() override { return { juce::MidiDeviceInfo ("RT", "rt-1") }; }
    juce::Array<juce::MidiDeviceInfo> inputs() override { return {}; }
    std::unique_ptr<kiv::MidiOutputPort> openOutput (const juce::String&) override
    {
        return std::make_unique<CountingOutput> (bytes, messages);
    }
    std::unique_ptr<kiv::MidiInputPort> openInput (const juce::String&, juce::MidiInputCallback*) override
    {
        return {};
    }
    std::atomic<int> bytes { 0 };    // every write
    std::atomic<int> messages { 0 }; // writes of the sender's messages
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
        EXPECT_GT (service.bytes.load(), 40); // Start, a few dozen ticks, Stop
        EXPECT_FALSE (p.tracker().ring.running());
        EXPECT_EQ (watchedAllocations.load(), 0);
        p.setPlayHead (nullptr);
    }
    kiv::MidiService::install (nullptr);
}

TEST (ClockThread, TakesNoLockWhileTheSenderFloodsAndThePortIsSwapped)
{
    // Everything that used to make the clock thread wait, at once: the sender handing
    // over messages, the message thread reopening and closing the port and reading the
    // status, the audio thread pushing records. The clock thread must take no lock of
    // any kind and allocate nothing through all of it.
    OneOutputService service;
    kiv::MidiService::install (&service);
    {
        KIVRemoteProcessor p;
        p.link().openOutput ("RT");
        ASSERT_TRUE (kiv::test::waitUntil ([&] { return p.link().clockThreadSettled(); }));
        watchedAllocations = 0;
        watchedLocks = 0;
        watchedThread = kiv::LinkProbe::clockThreadId (p.link());
        ASSERT_NE (watchedThread.load(), nullptr);

        p.link().queue (kiv::MessageList (60, { 0xB0, 0x10, 0x40 }));

        kiv::test::FakePlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;

        const double beatsPerBlock = 512.0 / (60.0 * 48000.0 / 300.0);
        double ppq = 0.0;
        int statusReads = 0;
        for (int i = 0; i < 60; ++i, ppq += beatsPerBlock)
        {
            head.set (ppq, 300.0, i < 55);
            p.processBlock (buffer, midi);
            if (i % 10 == 5)
                p.link().closeOutput();
            else if (i % 10 == 6)
                p.link().openOutput ("RT");
            statusReads += p.link().status().outputOpen ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::microseconds (10667));
        }
        for (int i = 0; i < 200 && p.link().clockFifo().numReady() > 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        watchedThread = nullptr;
        EXPECT_GT (statusReads, 0);
        EXPECT_EQ (p.link().clockFifo().numReady(), 0);
        EXPECT_GT (service.bytes.load() - service.messages.load(), 40); // the clock kept going
        EXPECT_GT (service.messages.load(), 20);                        // and so did the sender
        EXPECT_EQ (watchedLocks.load(), 0);
        EXPECT_EQ (watchedAllocations.load(), 0);
        p.setPlayHead (nullptr);
    }
    kiv::MidiService::install (nullptr);
}

namespace
{
struct BlockShape
{
    double rate;
    int size; // 0: a different size every block, up to 4096
};

void PrintTo (const BlockShape& shape, std::ostream* os)
{
    *os << shape.rate << " Hz, " << (shape.size == 0 ? std::string ("varying") : std::to_string (shape.size))
        << " samples";
}

class EveryBlockShape : public ::testing::TestWithParam<BlockShape>
{};
} // namespace

// The proof above at every rate and block size a validator tries, with the host writing
// automation on the audio thread between blocks as JUCE's wrappers do (the value, then
// the listeners), and stretches through the bypassed callback.
TEST_P (EveryBlockShape, AllocatesNothingAndTakesNoLock)
{
    const auto shape = GetParam();
    const int maxBlock = shape.size == 0 ? 4096 : shape.size;
    KIVRemoteProcessor p;
    kiv::test::FakePlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (shape.rate, maxBlock);
    auto& params = p.getParameters();

    juce::AudioBuffer<float> buffer (2, maxBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    juce::Random random (shape.size + (int) shape.rate);

    // Two seconds of audio at 140 BPM with a stop and a restart, and at least 400 blocks.
    const int blocks = juce::jmax (400, (int) (2.0 * shape.rate / maxBlock));
    const double beatsPerSample = 140.0 / 60.0 / shape.rate;
    double ppq = 0.0;
    long blockAllocations = 0, blockLocks = 0, automationAllocations = 0;
    for (int i = 0; i < blocks; ++i)
    {
        const int n = shape.size == 0 ? 1 + random.nextInt (maxBlock) : shape.size;
        const bool playing = i % 100 < 80;
        head.set (ppq, 140.0, playing);
        buffer.setSize (2, n, false, false, true);

        {
            Counted counted;
            auto* param = params[(i * 7) % params.size()];
            const float v = (float) (i % 5) / 4.0f;
            param->setValue (v);
            param->sendValueChangedMessageToListeners (v);
            automationAllocations += allocations;
        }
        {
            Counted counted;
            if (i % 100 >= 90)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            blockAllocations += allocations;
            blockLocks += locks;
        }
        if (playing)
            ppq += n * beatsPerSample;
    }

    EXPECT_EQ (blockAllocations, 0);
    EXPECT_EQ (blockLocks, 0);
    // JUCE's listener list takes its own lock for the listeners; allocations there would
    // be ours (a listener of the processor's).
    EXPECT_EQ (automationAllocations, 0);
    p.releaseResources();
    p.setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (RatesAndSizes, EveryBlockShape, ::testing::ValuesIn ([] {
                              std::vector<BlockShape> shapes;
                              for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
                                  for (int size : { 1, 7, 64, 512, 4096, 0 })
                                      shapes.push_back ({ rate, size });
                              return shapes;
                          }()),
                          [] (const auto& instance) {
    return std::to_string ((int) instance.param.rate) + "Hz_"
        + (instance.param.size == 0 ? std::string ("varying") : std::to_string (instance.param.size));
});

// The input thread's analysis of every answer, in the heaviest playing and through what
// makes the listening do more than weigh one answer: a new run, edits of the direction
// and window, a chain formed and broken, a direction left to the KIV, the input thread
// held, the evidence ended. The simulation allocates between answers; each answer itself
// must not.
TEST (InputThread, AnalysingAnswersAllocatesNothing)
{
    using Kiv = kiv::emulation::EmulatedKiv;
    long during = 0, answers = 0;
    for (uint32_t seed = 1; seed <= 3; ++seed)
    {
        kiv::test::ListeningSimulation s (seed);
        s.bpm = 300.0;
        s.knobTurnsPerBar = 3.0;
        s.holdInput (500.0, 1000.0, 20.0, 60.0);
        s.setAllKnobsAtRandom();
        for (int r = 1; r <= 3; ++r)
        {
            Kiv::RowSettings row;
            row.channel = r;
            row.sound = r == 1 ? 2 : r == 2 ? 26 : 11;
            row.pulsesPerStep = 2;
            row.steps[(size_t) (3 * r)] = false;
            s.setRow (r, row);
        }
        s.editAt (2.0, [] (TrackerConfig& c) { c.mode[0] = Bounce; }, [] (Kiv& k) {
            auto row = k.row (1);
            row.direction = Bounce;
            k.setRow (1, row);
        });
        s.editAt (4.0, [] (TrackerConfig& c) { c.first[1] = 3; c.last[1] = 9; }, [] (Kiv& k) {
            auto row = k.row (2);
            row.first = 3;
            row.last = 9;
            k.setRow (2, row);
        });
        s.editAt (6.0, [] (TrackerConfig& c) { c.chain = 1; c.mode[0] = c.mode[1] = ChainDirection; c.chan[1] = 1; c.event[1] = c.event[0]; },
                  [] (Kiv& k) {
                      auto one = k.row (1), two = k.row (2);
                      one.direction = two.direction = ChainDirection;
                      two.channel = one.channel;
                      two.sound = one.sound;
                      k.setRow (1, one);
                      k.setRow (2, two);
                  });
        s.editAt (9.0, [] (TrackerConfig& c) { c.chain = 0; c.mode[0] = c.mode[1] = Forward; c.chan[1] = 2; c.event[1] = 26; },
                  [] (Kiv& k) {
                      auto one = k.row (1), two = k.row (2);
                      one.direction = two.direction = Forward;
                      two.channel = 2;
                      two.sound = 26;
                      k.setRow (1, one);
                      k.setRow (2, two);
                  });
        s.editAt (11.0, [] (TrackerConfig& c) { c.mode[2] = KeepDirection; }, [] (Kiv&) {});
        s.at (13.0, [] (kiv::test::ListeningSimulation& sim, double) { sim.tracker->rows.endEvidence(); });
        s.analysing = [&] (bool on) {
            if (on)
            {
                allocations = 0;
                counting = true;
                return;
            }
            counting = false;
            during += allocations;
            ++answers;
        };
        s.run (16.0);
        s.analysing = nullptr;
    }
    EXPECT_GT (answers, 5000);
    EXPECT_EQ (during, 0);
}

TEST (OwnTransportThread, PlansAndSchedulesWithoutAllocatingOrLocking)
{
    // The Standalone's transport thread, with its Link timeline (Link itself off: no
    // network here): plays, changes tempo twice, stops, plays again and stops, each
    // block captured from and committed to Link with its audio-thread calls.
    KIVRemoteProcessor p;
    kiv::standalone::OwnTransport transport (p, 300.0);
    ASSERT_TRUE (kiv::test::waitUntil ([&] { return transport.threadId() != nullptr; }));
    watchedAllocations = 0;
    watchedLocks = 0;
    watchedThread = transport.threadId();

    const auto playFor = [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };
    transport.play();
    playFor (300);
    transport.setTempo (123.4);
    playFor (200);
    transport.setTempo (999.0);
    playFor (200);
    transport.stop();
    playFor (100);
    transport.play();
    playFor (200);
    transport.stop();
    playFor (100);

    watchedThread = nullptr;
    EXPECT_GT (transport.blocksRun(), 20);
    EXPECT_GT (p.tracker().ring.count(), 100) << "the clock ran on the transport's blocks";
    EXPECT_EQ (watchedAllocations.load(), 0);
    EXPECT_EQ (watchedLocks.load(), 0);
}
