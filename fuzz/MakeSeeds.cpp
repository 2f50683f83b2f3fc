// Writes the seed corpora the fuzz targets start from: project blocks a processor saved
// (fresh, and with every setting changed), settings files UserSettingsFile wrote,
// scripts of a KIV playing its rows on our clock, and for the first three the damaged
// inputs that once reached undefined behaviour or a crash inside JUCE.
//
// Usage: kiv_fuzz_seeds <folder>; makes <folder>/<target>/ for each target.

#include "FuzzCheck.h"

#include "core/PluginProcessor.h"
#include "core/UserSettingsFile.h"
#include "support/ChangedProcessor.h"
#include "support/ProjectText.h"

#include <cstring>
#include <vector>

namespace
{
void save (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
        std::abort();
}

void save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    save (folder, name, block.getData(), block.getSize());
}

void projectBlocks (const juce::File& root)
{
    kiv::KIVRemoteProcessor fresh, changed;
    kiv::test::changeEverything (changed);
    for (const char* target : { "project_block", "processor_state" })
    {
        const auto folder = root.getChildFile (target);
        juce::MemoryBlock block;
        fresh.getStateInformation (block);
        save (folder, "fresh", block);
        changed.getStateInformation (block);
        save (folder, "changed", block);

        // Numbers no reader of ours may hand to JUCE's: an exponent that overflowed its
        // double reader, and every kind of number a block holds, each out of range.
        save (folder, "offset_exponent",
              kiv::test::wrapProjectText (
                  "<KIVRemote version=\"1\" clockSource=\"1\" clockOffset=\"33E29999923706055\"/>"));
        save (folder, "numbers_out_of_range",
              kiv::test::wrapProjectText (
                  "<KIVRemote version=\"1\" clockSource=\"4294967297\" clockOffset=\"-1e400\" "
                  "editorWidth=\"99999999999999999999\" widthBeforeFit=\"-2147483649\">"
                  "<BeforeChain row=\"2\" chan=\"4294967296\" event=\"-2147483648\" mode=\"99999999999\"/>"
                  "<P id=\"r1_prog\" v=\"4294967297\"/><P id=\"remote_ch\" v=\"-2147483648\"/></KIVRemote>"));
        save (folder, "offset_not_plain",
              kiv::test::wrapProjectText ("<KIVRemote version=\"1\" clockOffset=\"12.5ms\" outPort=\"&lt;a/&gt;\"/>"));
    }
}

void settingsFiles (const juce::File& root)
{
    const auto folder = root.getChildFile ("settings_file");
    const auto file = kiv::UserSettingsFile::fileOptions().getDefaultFile();
    kiv::UserSettings d;
    d.outPort = juce::String::fromUTF8 ("KIV Out & \"Caf\xc3\xa9\"");
    d.inPort = "USB MIDI 2";
    d.clockSource = kiv::ClockSource::Host;
    d.clockOffset = -12;
    d.remoteChannel = 9;

    file.deleteFile();
    {
        kiv::UserSettingsFile defaults;
        defaults.save (d);
    }
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    save (folder, "ports_and_clock", bytes);
    {
        kiv::UserSettingsFile defaults;
        defaults.saveCableCheck (false);
        defaults.setScale (0.75);
        defaults.flush();
    }
    file.loadFileAsData (bytes);
    save (folder, "every_key", bytes);
    file.deleteFile();

    const auto text = [&folder] (const char* name, const char* contents) {
        save (folder, name, contents, std::strlen (contents));
    };
    // Crashed JUCE's one-line writer in every new instance.
    text ("value_holding_elements",
          "<PROPERTIES><VALUE name=\"outPort\"><a>t<b><c/></b></a></VALUE></PROPERTIES>");
    // JUCE's next save would store it as the shape above.
    text ("value_reading_as_document",
          "<PROPERTIES><VALUE name=\"note\" val=\"&lt;a&gt;t&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;/a&gt;\"/></PROPERTIES>");
    // Every number the file holds, each out of range or too long for JUCE's readers.
    text ("numbers_out_of_range",
          "<PROPERTIES><VALUE name=\"scale\" val=\"1e99999\"/><VALUE name=\"cableCheck\" val=\"4294967296\"/>"
          "<VALUE name=\"clockOffset\" val=\"-2147483649\"/><VALUE name=\"remoteChannel\" "
          "val=\"99999999999999999999\"/><VALUE name=\"clockSource\" val=\"4294967297\"/></PROPERTIES>");
}

// Rows 1..3 on channels 1..3 with notes every six ticks: a KIV following our clock.
void midiScripts (const juce::File& root)
{
    const auto folder = root.getChildFile ("midi_input");
    // first, last, mode, channel for each row; three sounds; the chain
    std::vector<uint8_t> script { 1, 16, 1, 1, 1, 8, 2, 2, 5, 12, 1, 3, 1, 1, 1, 0 };
    script.push_back (0x40); // Start
    for (int tick = 0; tick < 24 * 8; ++tick)
    {
        script.push_back (0x00 | 42); // a tick 21 ms later (about 119 BPM)
        if (tick % 6 == 0)
            for (uint8_t channel = 0; channel < 3; ++channel)
            {
                script.push_back (0xC0 | (1 << 2) | 2); // three bytes, 1 ms later
                script.insert (script.end(), { (uint8_t) (0x90 | channel), (uint8_t) (36 + tick % 24), 100 });
            }
    }
    save (folder, "three_rows_following", script.data(), script.size());

    std::vector<uint8_t> controllers (script.begin(), script.begin() + 16);
    controllers.push_back (0x40);
    for (int tick = 0; tick < 96; ++tick)
    {
        controllers.push_back (42);
        if (tick % 3 == 0)
        {
            controllers.push_back (0xC0 | 2);
            controllers.insert (controllers.end(), { 0xB0, 74, (uint8_t) (tick & 0x7f) });
            controllers.push_back (0xC0 | 2);
            controllers.insert (controllers.end(), { 0xE1, 0, (uint8_t) (tick & 0x7f) });
        }
    }
    save (folder, "controllers_and_bends", controllers.data(), controllers.size());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    kiv::fuzz::useOwnHome();
    const juce::ScopedJuceInitialiser_GUI juceRuns;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    projectBlocks (root);
    settingsFiles (root);
    midiScripts (root);
    return 0;
}
