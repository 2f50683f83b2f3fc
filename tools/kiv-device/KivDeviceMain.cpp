// kiv-device: the emulated KIV 16/3 on this machine's real MIDI ports (the ALSA
// sequencer), so that KIV Remote in any DAW can be tried against it without the
// hardware, and so that the system test runs the whole way over the real sequencer.
//
//   kiv-device                      ports of its own: "KIV 16/3 MIDI In", "KIV 16/3 MIDI Out"
//   kiv-device --raw hw:1,0         behind a raw MIDI device, as the KIV behind an interface
//   kiv-device --log FILE           every message it receives: "<ms> <hex bytes>" a line
//   kiv-device --seconds N          leaves after N seconds (else on Ctrl-C)
//   kiv-device --remote-channel N   listens for settings on channel N (16 unless told)
//   kiv-device --quiet              no line a second on what it plays

#include "core/ParseNumber.h"
#include "emulation/AlsaKivPorts.h"
#include "emulation/EmulatedKiv.h"
#include "emulation/ShowcaseRows.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>

using namespace kiv::emulation;

namespace
{
struct Options
{
    juce::String raw, log, error;
    double seconds = 0.0;
    int remoteChannel = 16;
    bool quiet = false, help = false;
};

Options parse (const juce::StringArray& args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--raw" && hasValue)
            o.raw = args[++i];
        else if (a == "--log" && hasValue)
            o.log = args[++i];
        else if (a == "--seconds" && hasValue && kiv::parseDouble (args[i + 1]).value_or (-1.0) >= 0.0)
            o.seconds = *kiv::parseDouble (args[++i]);
        else if (a == "--remote-channel" && hasValue && args[i + 1].containsOnly ("0123456789")
                 && juce::isPositiveAndNotGreaterThan (kiv::parseLeadingInt (args[i + 1]), 16)
                 && kiv::parseLeadingInt (args[i + 1]) > 0)
            o.remoteChannel = kiv::parseLeadingInt (args[++i]);
        else
            o.error = "not understood: " + a;
    }
    return o;
}

const char* usage = "usage: kiv-device [--raw hw:C,D] [--log FILE] [--seconds N] [--remote-channel 1-16] [--quiet]\n"
                    "The emulated KIV 16/3 on the ALSA sequencer. Without --raw it has ports of its own,\n"
                    "\"KIV 16/3 MIDI In\" (choose it as KIV Remote's send port) and \"KIV 16/3 MIDI Out\"\n"
                    "(its listen port). It plays three rows at three step lengths and follows the clock.\n";

juce::String playing (const EmulatedKiv& kiv)
{
    if (! kiv.running())
        return "waiting for a Start";
    juce::String s = "playing:";
    for (int r = 1; r <= EmulatedKiv::numRows; ++r)
    {
        const auto play = kiv.play (r);
        s << " row " << r << " step " << (play.playing ? juce::String (play.currentStep) : juce::String ("-"));
    }
    return s << " (" << (int) kiv.pulsesSinceStart() << " pulses)";
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    const auto options = parse (args);
    if (options.help || options.error.isNotEmpty())
    {
        if (options.error.isNotEmpty())
            std::fprintf (stderr, "%s\n", options.error.toRawUTF8());
        std::fputs (usage, options.help ? stdout : stderr);
        return options.help ? 0 : 2;
    }

    // Ctrl-C and the end of a test are waited for, not polled.
    sigset_t stopSignals;
    sigemptyset (&stopSignals);
    sigaddset (&stopSignals, SIGINT);
    sigaddset (&stopSignals, SIGTERM);
    pthread_sigmask (SIG_BLOCK, &stopSignals, nullptr);

    EmulatedKiv kiv;
    kiv.setRemoteChannel (options.remoteChannel);
    setUpShowcaseRows (kiv);

    AlsaKivPorts ports (kiv, options.raw);
    std::FILE* log = nullptr;
    if (options.log.isNotEmpty())
    {
        log = std::fopen (options.log.toRawUTF8(), "w");
        if (log == nullptr)
        {
            std::fprintf (stderr, "kiv-device: cannot write %s\n", options.log.toRawUTF8());
            return 1;
        }
        ports.onReceived = [log] (const unsigned char* data, int size, double timeMs) {
            std::fprintf (log, "%.3f", timeMs);
            for (int i = 0; i < size; ++i)
                std::fprintf (log, " %02x", data[i]);
            std::fputc ('\n', log);
            std::fflush (log);
        };
    }

    if (! ports.plug())
    {
        std::fprintf (stderr, "kiv-device: %s\n", ports.error().toRawUTF8());
        return 1;
    }
    if (options.raw.isEmpty())
        std::printf ("kiv-device: the KIV 16/3 is on \"%s\" (send to it) and \"%s\" (listen to it)\n",
                     AlsaKivPorts::toDeviceName, AlsaKivPorts::fromDeviceName);
    else
        std::printf ("kiv-device: the KIV 16/3 is behind %s\n", options.raw.toRawUTF8());
    std::fflush (stdout);

    const double endMs = options.seconds > 0.0 ? juce::Time::getMillisecondCounterHiRes() + options.seconds * 1000.0 : 0.0;
    for (;;)
    {
        double waitMs = 1000.0;
        if (endMs > 0.0)
        {
            waitMs = juce::jmin (waitMs, endMs - juce::Time::getMillisecondCounterHiRes());
            if (waitMs <= 0.0)
                break;
        }
        timespec timeout { (time_t) (waitMs / 1000.0), (long) (std::fmod (waitMs, 1000.0) * 1.0e6) };
        if (sigtimedwait (&stopSignals, nullptr, &timeout) > 0)
            break;
        if (! options.quiet)
        {
            std::printf ("kiv-device: %s\n", playing (kiv).toRawUTF8());
            std::fflush (stdout);
        }
    }

    ports.unplug();
    if (log != nullptr)
        std::fclose (log);
    return 0;
}
