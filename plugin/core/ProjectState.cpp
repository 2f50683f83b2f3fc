// The project's copy of the plug-in: every parameter, the ports, the clock settings,
// the editor size and the rows' pre-chain values, as JUCE's binary-wrapped XML.

#include "core/ParseInt.h"
#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

// Our document is two levels deep. A damaged or hostile blob nested thousands of
// levels deep would overflow the stack of the recursive XML parser, so refuse it
// before parsing.
constexpr int maxNesting = 64;

bool nestingWithinLimit (const juce::String& text)
{
    int depth = 0;
    auto p = text.getCharPointer();
    juce::juce_wchar previous = 0;
    while (! p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        if (c == '<')
        {
            const auto next = *p;
            if (next == '/')
                --depth;
            else if (next != '?' && next != '!')
                if (++depth > maxNesting)
                    return false;
        }
        else if (c == '>' && previous == '/')
        {
            --depth;
        }
        previous = c;
    }
    return true;
}

std::unique_ptr<juce::XmlElement> unwrap (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic)
        return {};

    // A length that claims more than the block holds means the project was cut short;
    // JUCE's lenient parser would accept the first half of it and load half a project.
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (length <= 0 || length > sizeInBytes - 8)
        return {};

    // JUCE's XML reader walks UTF-8 a character at a time; a damaged multi-byte sequence
    // at the end of the text would carry it past the terminator. Our documents are
    // always valid UTF-8, so anything else is not one of ours.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, length))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + 8, length);
    if (! nestingWithinLimit (text))
        return {};

    return juce::XmlDocument::parse (text);
}

int intAttribute (const juce::XmlElement& e, const char* name, int missing)
{
    return e.hasAttribute (name) ? kiv::parseLeadingInt (e.getStringAttribute (name)) : missing;
}
} // namespace

void KIVRemoteProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::XmlElement root ("KIVRemote");
    root.setAttribute ("version", "1");
    root.setAttribute ("outPort", outPortName);
    root.setAttribute ("inPort", inPortName);
    root.setAttribute ("clockSource", clockSource.load());
    root.setAttribute ("clockOffset", static_cast<double> (clockOffset.load()));
    root.setAttribute ("editorWidth", editorWidth.load());
    root.setAttribute ("widthBeforeFit", widthBeforeFit.load());

    for (int r = 1; r <= 3; ++r)
    {
        const auto& before = beforeChain[(size_t) (r - 1)];
        if (! before.saved)
            continue;
        auto* e = root.createNewChildElement ("BeforeChain");
        e->setAttribute ("row", juce::String (r));
        e->setAttribute ("chan", before.chan);
        e->setAttribute ("event", before.event);
    }

    for (const auto& ref : refs)
    {
        auto* e = root.createNewChildElement ("P");
        e->setAttribute ("id", ref.param->getParameterID());
        e->setAttribute ("v", plainValue (ref));
    }

    dest.reset();
    copyXmlToBinary (root, dest);
}

void KIVRemoteProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = unwrap (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("KIVRemote"))
        return;

    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("P"))
            continue;
        const auto id = e->getStringAttribute ("id");
        for (auto& ref : refs)
        {
            if (ref.param->getParameterID() != id)
                continue;
            const int v = kiv::parseLeadingInt (e->getStringAttribute ("v"));
            if (v != plainValue (ref))
                setPlainNotifying (ref.param, v);
            break;
        }
    }

    for (auto& before : beforeChain)
        before = {};
    for (auto* e : xml->getChildIterator())
    {
        if (! e->getTagName().equalsIgnoreCase ("BeforeChain") || ! e->hasAttribute ("row"))
            continue;
        const int row = kiv::parseLeadingInt (e->getStringAttribute ("row"));
        if (row < 1 || row > 3)
            continue;
        beforeChain[(size_t) (row - 1)] = { true, juce::jlimit (0, 16, intAttribute (*e, "chan", 0)),
                                            juce::jlimit (0, 48, intAttribute (*e, "event", 0)) };
    }

    // A damaged or foreign project must not stall the clock: the offset gets the same
    // limits as the stored defaults, and only an exact 1 hands the clock to the host.
    clockSource.store (intAttribute (*xml, "clockSource", 0) == 1 ? 1 : 0);
    const double offset = xml->getDoubleAttribute ("clockOffset", 0.0);
    clockOffset.store (std::isfinite (offset) ? static_cast<float> (juce::jlimit (-30.0, 100.0, offset)) : 0.0f);
    if (xml->hasAttribute ("editorWidth"))
        editorWidth.store (intAttribute (*xml, "editorWidth", 0));
    widthBeforeFit.store (intAttribute (*xml, "widthBeforeFit", 0));

    const auto outName = xml->getStringAttribute ("outPort");
    const auto inName = xml->getStringAttribute ("inPort");

    // A port already open under the project's name is left alone; any other is (re)opened.
    auto reopen = [] (juce::CriticalSection& lock, const juce::String& current, const std::atomic<bool>& isOpen,
                      const juce::String& wanted, auto open) {
        juce::String openName;
        {
            const juce::ScopedLock sl (lock);
            openName = current;
        }
        if (! (openName == wanted && isOpen.load()))
            open (wanted);
    };
    reopen (link.outLock, link.outputName, link.outputOpen, outName, [this] (const juce::String& n) { link.openOutput (n); });
    reopen (link.inLock, link.inputName, link.inputOpen, inName, [this] (const juce::String& n) { link.openInput (n); });

    outPortName = outName;
    inPortName = inName;

    clearCableCheck();
    nextPortScanAt = 0.0;

    snapshotLastSeen();
    pushTrackerConfig();
    {
        const std::lock_guard<std::mutex> lock (tracker.configLock);
        for (int r = 1; r <= 3; ++r)
            tracker.resetRow (r);
    }

    outputWasOpen = link.outputOpen.load();
    // A project saved with Auto-send off also cancels the full send this instance
    // scheduled for itself when it was created: the user wants no automatic sends.
    sendAllDueMs = autoSend->get() ? juce::Time::getMillisecondCounterHiRes() + 1500.0 : 0.0;
}
