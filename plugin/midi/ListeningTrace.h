#pragma once

// A record of what the input analysis made of each answer (the pulse it was taken for,
// how late it came, the grid learned, where the walk was set up or moved, the step each
// value was recorded on), for finding out why the listening went wrong in a long run.
//
// Built only when the build is configured with -DKIV_LISTENING_TRACE=ON; otherwise
// KIV_TRACE compiles to nothing, its arguments unevaluated, and dump prints nothing.
// Entries go into a fixed ring with no lock and no allocation; dump reads it unguarded,
// so call it only once the threads that note are quiet (a failed test's report).

#include <cstdint>
#include <cstdio>

namespace kiv::trace
{
#if defined(KIV_LISTENING_TRACE) && KIV_LISTENING_TRACE
/** Notes an event with up to six numbers, stamped with the time it was noted. */
void note (const char* what, int64_t a = 0, int64_t b = 0, int64_t c = 0, int64_t d = 0, int64_t e = 0, int64_t f = 0);
/** Prints the newest `lastN` entries, oldest first. */
void dump (FILE* out, int lastN);
#define KIV_TRACE(...) ::kiv::trace::note (__VA_ARGS__)
#else
inline void dump (FILE*, int) {}
#define KIV_TRACE(...) ((void) 0)
#endif
} // namespace kiv::trace
