// Any bytes as the per-user settings file, read as a new instance reads it: a refused
// file reads as the built-in defaults and is never written to; a read one gives values
// in range and a finite scale, and storing them writes a file that the next instance
// reads the same.

#include "FuzzCheck.h"

#include "core/UserSettingsFile.h"

#include <cmath>
#include <cstring>

namespace
{
juce::File settingsFile() { return kiv::UserSettingsFile::fileOptions().getDefaultFile(); }

bool same (const kiv::UserSettings& a, const kiv::UserSettings& b)
{
    return a.cableCheck == b.cableCheck && a.outPort == b.outPort && a.inPort == b.inPort
        && a.clockSource == b.clockSource && a.clockOffset == b.clockOffset && a.remoteChannel == b.remoteChannel;
}

void checkInRange (const kiv::UserSettings& d)
{
    KIV_FUZZ_CHECK (d.clockSource == kiv::ClockSource::Plugin || d.clockSource == kiv::ClockSource::Host);
    KIV_FUZZ_CHECK (d.clockOffset >= kiv::minClockOffsetMs && d.clockOffset <= kiv::maxClockOffsetMs);
    KIV_FUZZ_CHECK (d.remoteChannel >= kiv::minRemoteChannel && d.remoteChannel <= kiv::maxRemoteChannel);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    kiv::fuzz::useOwnHome();
    settingsFile().getParentDirectory().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = settingsFile();
    // JUCE deletes the file when asked to write nothing into it; an empty file is kept.
    const bool written = size == 0 ? (file.deleteFile() && file.create().wasOk()) : file.replaceWithData (data, size);
    if (! written)
        std::abort();

    kiv::UserSettings read;
    bool readable = false;
    {
        kiv::UserSettingsFile defaults;
        readable = defaults.fileWasReadable();
        KIV_FUZZ_CHECK (readable == kiv::isReadableSettingsFile (data, size));
        read = defaults.load();
        checkInRange (read);
        const double scale = defaults.scale (-1.0);
        KIV_FUZZ_CHECK (std::isfinite (scale));
        if (! readable)
        {
            KIV_FUZZ_CHECK (same (read, kiv::UserSettings {}));
            KIV_FUZZ_CHECK (defaults.scale (-1.0) == -1.0);
        }

        auto changed = read;
        changed.clockOffset = read.clockOffset == 7 ? 8 : 7;
        defaults.save (changed);
        defaults.save (read);
        defaults.saveCableCheck (read.cableCheck);
        defaults.flush();
    }

    if (! readable)
    {
        juce::MemoryBlock now;
        // (JUCE's own comparison of two empty blocks hands memcmp a null pointer)
        KIV_FUZZ_CHECK (file.loadFileAsData (now) && now.getSize() == size
                        && (size == 0 || std::memcmp (now.getData(), data, size) == 0));
        return 0;
    }

    const kiv::UserSettingsFile next;
    KIV_FUZZ_CHECK (next.fileWasReadable());
    const auto again = next.load();
    // A port name JUCE would take for a document is not stored; everything else is.
    auto want = read;
    if (want.outPort.trimStart().startsWithChar ('<'))
        want.outPort = {};
    if (want.inPort.trimStart().startsWithChar ('<'))
        want.inPort = {};
    KIV_FUZZ_CHECK (same (again, want));
    return 0;
}
