#pragma once

// What every fuzz target shares: a failed check is a finding, reported like a crash so
// that libFuzzer keeps the input that caused it; and HOME in a folder of the run's own,
// so that nothing a target writes lands in the real home folder.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <juce_core/juce_core.h>

#define KIV_FUZZ_CHECK(condition)                                                                                      \
 do                                                                                                                    \
 {                                                                                                                     \
  if (! (condition))                                                                                                   \
  {                                                                                                                    \
   std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);                                 \
   std::abort();                                                                                                       \
  }                                                                                                                    \
 } while (false)

namespace kiv::fuzz
{
/** Points HOME at a fresh folder under the system's temporary folder, removed when the
    process ends. Call before anything reaches the per-user settings file. */
inline void useOwnHome()
{
    // Kept for the whole process: the folder is removed at exit, after static strings
    // may already be gone.
    static const std::string* const made = [] {
        const char* tmp = std::getenv ("TMPDIR");
        auto* pattern = new std::string (std::string (tmp != nullptr ? tmp : "/tmp") + "/kiv-fuzz-home-XXXXXX");
        if (mkdtemp (pattern->data()) == nullptr)
            std::abort();
        setenv ("HOME", pattern->c_str(), 1);
        std::atexit ([] { juce::File (*made).deleteRecursively(); });
        return pattern;
    }();
}
} // namespace kiv::fuzz
