// What a host sees: the built VST3 and LV2 binaries loaded through JUCE's own
// plug-in hosting classes, and what a plug-in validator puts them through.
//
// KIV_VST3_BUNDLE and KIV_LV2_BUNDLE, when set, name other bundles to load: the package
// test points them at the bundles unpacked from the Debian package.

#include "ThreadWakeUps.h"
#include "ValidatorChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{
// One row of the expected list, with the ID as the plug-in knows it; each format's hostId turns it
// into what the host sees.
struct ExpectedParameter
{
    juce::String id, name;
    float defaultValue; // normalised
};

// The host's parameter list, written out independently of the plug-in's code.
std::vector<ExpectedParameter> expectedParameters()
{
    // The order of this list matters: for VST3, a parameter's place in it is compared with its
    // place in the host.
    std::vector<ExpectedParameter> list {
        { "chain", "Chain", 0.0f },
        { "remote_ch", "Remote channel", 1.0f },
        { "autosend", "Auto-send", 1.0f },
    };
    // Each row adds 25 entries: the switch, 16 steps and 8 settings. With the three above, the
    // list has 78.
    for (int n = 1; n <= 3; ++n)
    {
        // Row 2, step 5 becomes "r2_s5" with the name "Row 2 step 5".
        const auto id = "r" + juce::String (n) + "_";
        const auto name = "Row " + juce::String (n) + " ";
        list.push_back ({ id + "on", name + "on", 1.0f });
        for (int k = 1; k <= 16; ++k)
            list.push_back ({ id + "s" + juce::String (k), name + "step " + juce::String (k), 1.0f });
        list.push_back ({ id + "mode", name + "direction", 1.0f / 13.0f });
        list.push_back ({ id + "event", name + "sound", 1.0f / 48.0f });
        list.push_back ({ id + "first", name + "start step", 0.0f });
        list.push_back ({ id + "last", name + "end step", 1.0f });
        // The one default that depends on the row: 0.0625, 0.125 and 0.1875 for rows 1 to 3.
        list.push_back ({ id + "chan", name + "MIDI channel", n / 16.0f });
        list.push_back ({ id + "prog", name + "synth sound", 0.0f });
        list.push_back ({ id + "hits", name + "euclid hits", 0.0f });
        list.push_back ({ id + "rot", name + "euclid rotate", 0.0f });
    }
    return list;
}

// What differs between the plug-in formats, so that the tests themselves can be written once.
struct Format
{
    const char* label;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    juce::String path;                                        // the bundle
    std::function<juce::String (const juce::String&)> hostId; // how the format names a parameter ID
};

// VST3 knows parameters by number, which JUCE derives from the hash of the ID. The mask clears the
// top bit, because VST3 keeps that half of the range for the host; a hash of -1 would become
// 2147483647. The cast to unsigned comes first so that the text never has a minus sign.
juce::String vst3Id (const juce::String& id)
{
    return juce::String (static_cast<juce::uint32> (id.hashCode()) & 0x7fffffffu);
}

// A variable that is set but empty counts as unset, so the built bundle is used.
juce::String bundle (const char* variable, const juce::File& built)
{
    const char* other = std::getenv (variable);
    return other != nullptr && *other != 0 ? juce::String (other) : built.getFullPathName();
}

std::vector<Format> formats()
{
    const auto vst3Bundle = bundle (
        "KIV_VST3_BUNDLE", juce::File (KIV_VST3_FILE).getParentDirectory().getParentDirectory().getParentDirectory());
    const auto lv2Bundle = bundle ("KIV_LV2_BUNDLE", juce::File (KIV_LV2_FILE).getParentDirectory());
    return {
        { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, vst3Bundle, vst3Id },
        { "LV2", [] { return std::make_unique<juce::LV2PluginFormat>(); }, lv2Bundle,
          // A control port per parameter, named by its symbol: the parameter's ID.
          [] (const juce::String& id) { return "sym:" + id; } },
    };
}

// A transport that is always playing at 120 BPM. It doesn't move by itself: the test advances ppq
// between blocks.
class FakeHostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setPpqPosition (ppq);
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};

// Loads one built bundle through JUCE's hosting classes for each test. The test parameter is an
// index into formats().
class HostedPlugin : public ::testing::TestWithParam<int>
{
protected:
    // Goes the way of a host: scan the bundle, take its description, create an instance from it. A
    // fatal failure here keeps the test body from running, so the tests can use the instance
    // without checking it.
    void SetUp() override
    {
        format = formats()[(size_t) GetParam()];
        auto f = format.make();
        juce::String identifier = format.path;
        if (juce::String (format.label) == "LV2")
        {
            // LV2 plug-ins are found by URI among the bundles on a search path.
            const auto uris = f->searchPathsForPlugins (
                juce::FileSearchPath (juce::File (format.path).getParentDirectory().getFullPathName()), false, false);
            ASSERT_TRUE (uris.contains (KIV_LV2_URI)) << uris.joinIntoString (", ");
            identifier = KIV_LV2_URI;
        }
        // A VST3 is scanned by its path and an LV2 by its URI; from here on both go the same way.
        juce::OwnedArray<juce::PluginDescription> found;
        f->findAllTypesForFile (found, identifier);
        // Exactly one, because a bundle that offered a second plug-in would make the choice below
        // arbitrary.
        ASSERT_EQ (found.size(), 1) << format.label << " at " << format.path;
        description = *found[0];

        juce::String error;
        instance = f->createInstanceFromDescription (description, 48000.0, 512, error);
        ASSERT_NE (instance, nullptr) << format.label << ": " << error;
        // The format is kept because factory() creates further instances from it; before this line
        // factory() has nothing to work with.
        pluginFormat = std::move (f);
    }

    /** More instances of the same plug-in, for the validator's checks. */
    kiv::validator::Factory factory()
    {
        // Holds a pointer to the fixture, so the factory must not be used after the test has
        // ended.
        return [this]() -> std::unique_ptr<juce::AudioProcessor> {
            juce::String error;
            auto made = pluginFormat->createInstanceFromDescription (description, 48000.0, 512, error);
            // A fatal assertion can't be used in a function that returns a value. The failure is
            // recorded and the null pointer is passed on to the caller.
            EXPECT_NE (made, nullptr) << error;
            return made;
        };
    }

    Format format;
    // Declared before the instance, so the instance is destroyed first and its format outlives it.
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};
} // namespace

TEST_P (HostedPlugin, IdentityAndBuses)
{
    EXPECT_EQ (description.name, "KIV Remote");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (instance->getName(), "KIV Remote");
    // The project's one version, which JUCE reads from a VST3 (its LV2 host leaves it
    // empty; Lv2HostTest reads the LV2's). The one program is an LV2 preset with its
    // name; JUCE's VST3 wrapper lists programs only when there are several.
    if (juce::String (format.label) == "VST3")
        EXPECT_EQ (description.version, KIV_VERSION);
    else
    {
        ASSERT_EQ (instance->getNumPrograms(), 1);
        EXPECT_EQ (instance->getProgramName (0), "Default");
    }
    EXPECT_EQ (instance->getBusCount (true), 0);
    ASSERT_EQ (instance->getBusCount (false), 1);
    EXPECT_EQ (instance->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (instance->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
}

TEST_P (HostedPlugin, ExactlyOurParametersInHostOrder)
{
    const auto expected = expectedParameters();
    juce::Array<juce::AudioProcessorParameter*> params;
    for (auto* p : instance->getParameters())
    {
        // The format wrapper may add its own bypass switch; nothing else.
        if (p->getName (64).equalsIgnoreCase ("bypass"))
            continue;
        params.add (p);
    }
    ASSERT_EQ (params.size(), (int) expected.size());

    // Both keep the plug-in's order: the VST3 by index, the LV2 by control port index.
    const bool ordered = true;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        juce::HostedAudioProcessorParameter* p = nullptr;
        for (int k = 0; k < params.size() && p == nullptr; ++k)
        {
            auto* candidate = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[k]);
            ASSERT_NE (candidate, nullptr);
            if (candidate->getParameterID() == format.hostId (expected[i].id))
            {
                p = candidate;
                if (ordered)
                    EXPECT_EQ (k, (int) i) << expected[i].id;
            }
        }
        ASSERT_NE (p, nullptr) << "no parameter " << expected[i].id;
        EXPECT_EQ (p->getName (64), expected[i].name) << i;
        EXPECT_NEAR (p->getDefaultValue(), expected[i].defaultValue, 1e-4) << expected[i].id;
        EXPECT_NEAR (p->getValue(), expected[i].defaultValue, 1e-4) << expected[i].id;
    }
}

// A VST3 host hands the plug-in the text its user typed into a value field. JUCE's own
// reading of it would wrap "4294967301" round to 5; the plug-in reads it as 16, the top
// of the remote channel's range.
TEST_P (HostedPlugin, TypedValuesAreReadWithoutWrapping)
{
    if (juce::String (format.label) != "VST3")
        GTEST_SKIP() << "JUCE's LV2 host reads typed text itself; the plug-in never sees it";
    juce::AudioProcessorParameter* remoteCh = nullptr;
    for (auto* p : instance->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (hosted->getParameterID() == format.hostId ("remote_ch"))
                remoteCh = p;
    ASSERT_NE (remoteCh, nullptr);
    EXPECT_NEAR (remoteCh->getValueForText ("5"), 4.0f / 15.0f, 1e-4);
    EXPECT_NEAR (remoteCh->getValueForText ("4294967301"), 1.0f, 1e-4);
    EXPECT_NEAR (remoteCh->getValueForText ("-2147483648"), 0.0f, 1e-4);
}

TEST_P (HostedPlugin, SilentWhileTheTransportPlays)
{
    FakeHostPlayHead head;
    instance->setPlayHead (&head);
    instance->enableAllBuses();
    instance->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        // Sample 7 of both channels is made loud before each block. A plug-in that left the buffer
        // alone would fail, so silence must really be written.
        for (int ch = 0; ch < 2; ++ch)
            buffer.clear (ch, 0, 512), buffer.setSample (ch, 7, 0.5f);
        midi.clear();
        // The note has to be gone after the block, because the plug-in declares that it produces
        // no MIDI.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 3);
        instance->processBlock (buffer, midi);
        ASSERT_EQ (buffer.getMagnitude (0, 512), 0.0f) << i;
        ASSERT_TRUE (midi.isEmpty()) << i;
        // At 120 BPM and 48000 Hz a quarter note lasts 24000 samples, so a block moves the
        // position by about 0.0213. The 200 blocks cover a little over four quarter notes.
        head.ppq += 512.0 / 24000.0;
    }
    instance->releaseResources();
    // The play head is local to this test while the instance lives on in the fixture, so the
    // pointer is taken back first.
    instance->setPlayHead (nullptr);
}

// A plug-in validator's checks (see ValidatorChecks.h), on the hosted binaries.
TEST_P (HostedPlugin, ValidatorInstancesInARowAndSideBySide)
{
    instance.reset(); // the checks count the process's threads and files from zero instances
    // The factory still works without the instance, since it needs only the format and the
    // description.
    kiv::validator::instancesInARowAndSideBySide (factory());
}

TEST_P (HostedPlugin, ValidatorEditorOpenedAndClosedRepeatedly)
{
    // Here and in the tests below, the instance from SetUp stays alive beside those the checks
    // create.
    kiv::validator::editorOpenedAndClosedRepeatedly (factory());
}
TEST_P (HostedPlugin, ValidatorEveryRateAndBlockSize) { kiv::validator::everyRateAndBlockSize (factory()); }
TEST_P (HostedPlugin, ValidatorReleasedAndPreparedAgain) { kiv::validator::releasedAndPreparedAgain (factory()); }
TEST_P (HostedPlugin, ValidatorStateRestoredFromABackgroundThread)
{
    kiv::validator::stateRestoredFromABackgroundThread (factory());
}
TEST_P (HostedPlugin, ValidatorParametersAndBypassFromTwoThreads)
{
    kiv::validator::parametersAndBypassFromTwoThreads (factory());
}

// JUCE's plug-in message thread on Linux used to poll every millisecond, some thousand
// wake-ups a second for an instance with nothing to do; the wrappers are built with one
// that sleeps until a message arrives. Its name is longer than the kernel takes, so it
// keeps the name of the thread that started it: this test's main thread.
TEST_P (HostedPlugin, IdleMessageThreadSleeps)
{
    if (juce::String (format.label) == "LV2")
        GTEST_SKIP() << "JUCE's LV2 host starts a worker thread of its own that looks for work every "
                        "millisecond under the same name; kiv_host_jalv_console measures the LV2 in jalv";

    // Past the quick heartbeat of a new instance (its first full send is due 1.5 s in),
    // which would add some hundred wake-ups a second.
    std::this_thread::sleep_for (std::chrono::seconds (3));

    const auto name = kiv::test::mainThreadName();
    const auto isMessageThread = [&] (const kiv::test::ThreadWakeUps& t)
    {
        return t.id != (int) getpid() && t.name == name;
    };
    const auto before = kiv::test::threadWakeUps();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto after = kiv::test::threadWakeUps();

    long long wakeUps = 0;
    int threads = 0;
    std::string seen;
    for (const auto& t : after)
        for (const auto& b : before)
            if (b.id == t.id)
            {
                seen += " [" + t.name + ": " + std::to_string (t.wakeUps - b.wakeUps) + "]";
                if (isMessageThread (t))
                    wakeUps += t.wakeUps - b.wakeUps, ++threads;
            }
    ASSERT_GE (threads, 1) << "no thread named " << name << " besides the main one:" << seen;
    EXPECT_LT (wakeUps, 100) << "wake-ups in 1 s, by thread:" << seen;
}

// The values are indexes into formats(), and the label replaces the number in the test's name, so
// a failure shows VST3 or LV2.
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values (0, 1), [] (const auto& info) {
    return juce::String (formats()[(size_t) info.param].label).toStdString();
});
