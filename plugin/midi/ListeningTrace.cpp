/*
 * Keeps trace events in a fixed ring, new ones overwriting the oldest, and prints the latest in
 * the order their indexes were taken.
 */
#include "midi/ListeningTrace.h"

#if defined(KIV_LISTENING_TRACE) && KIV_LISTENING_TRACE
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace kiv::trace
{
namespace
{
struct Entry
{
    // Only the pointer is stored, so the text must outlive the entry, as a literal does.
    const char* what;
    double timeMs;
    int64_t values[6];
};

constexpr int64_t size = 1 << 14;
std::array<Entry, size> entries {};
std::atomic<int64_t> next { 0 };
} // namespace

void note (const char* what, int64_t a, int64_t b, int64_t c, int64_t d, int64_t e, int64_t f)
{
    // Each call takes its own index; index 16384 wraps to slot 0.
    const int64_t i = next.fetch_add (1, std::memory_order_relaxed);
    entries[(size_t) (i % size)] = { what, juce::Time::getMillisecondCounterHiRes(), { a, b, c, d, e, f } };
}

void dump (FILE* out, int lastN)
{
    const int64_t n = next.load();
    // With 100 noted and lastN 30, this starts at 70.
    for (int64_t i = n > lastN ? n - lastN : 0; i < n; ++i)
    {
        const auto& e = entries[(size_t) (i % size)];
        std::fprintf (out, "%12.3f %-10s", e.timeMs, e.what);
        for (auto v : e.values)
            std::fprintf (out, " %lld", (long long) v);
        std::fprintf (out, "\n");
    }
}
} // namespace kiv::trace
#endif
