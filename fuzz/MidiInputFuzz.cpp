// Any stream of what the KIV might send back, interleaved with our clock's Starts and
// ticks and the user's row settings and forgetting, fed to the tracker as the MIDI input
// thread feeds it: nothing it learns or shows leaves its range.
//
// The input is read as a little script: sixteen bytes of row settings, then operations.
// Each operation byte says in its top two bits what happens next:
//   00  a clock tick, the low six bits times 0.5 ms after the last event;
//   01  a Start, or with bit 5 set, the row settings of the next sixteen bytes and a
//       forgetting of row 1 + (low bits mod 3);
//   10  the low six bits times 40 ms of silence;
//   11  a message of 1 + (low two bits) bytes that follow, (bits 2..5) ms later.

#include "FuzzCheck.h"

#include "device/DeviceFacts.h"
#include "device/NameTables.h"
#include "device/Tracker.h"
#include "midi/IncomingAnalysis.h"

#include <cmath>
#include <memory>

namespace
{
struct Script
{
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    bool more() const { return at < size; }
    uint8_t next() { return at < size ? data[at++] : 0; }
};

kiv::TrackerConfig configFrom (Script& s)
{
    static const int events = (int) kiv::eventNames().size();
    kiv::TrackerConfig c;
    for (int r = 0; r < 3; ++r)
    {
        c.first[r] = 1 + s.next() % 16;
        c.last[r] = 1 + s.next() % 16;
        c.mode[r] = s.next() % 14;
        c.chan[r] = s.next() % 17;
    }
    for (int r = 0; r < 3; ++r)
        c.event[r] = s.next() % events;
    c.chain = s.next() % 4;
    return c;
}

void checkInRange (kiv::Tracker& t)
{
    for (int slot = 0; slot < 4; ++slot)
        KIV_FUZZ_CHECK (t.learnedPeriod (slot) >= 0);
    const int verdict = (int) t.heard.verdict();
    KIV_FUZZ_CHECK (verdict >= 0 && verdict <= 2);
    for (int r = 0; r < 3; ++r)
    {
        const int step = t.playheadStep (r);
        KIV_FUZZ_CHECK (step >= 0 && step <= 16);
        KIV_FUZZ_CHECK (t.heard.lastStep (r) >= 0 && t.heard.lastStep (r) <= 16);
        const auto heard = t.heard.row (r);
        for (size_t k = 0; k < 16; ++k)
        {
            const float v = heard.value[k];
            KIV_FUZZ_CHECK (v == -1.0f || (v >= 0.0f && v <= 1.0f));
            KIV_FUZZ_CHECK (heard.data1[k] >= 0 && heard.data1[k] <= 127);
            KIV_FUZZ_CHECK (heard.data2[k] >= 0 && heard.data2[k] <= 127);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 16)
        return 0;
    auto tracker = std::make_unique<kiv::Tracker>();
    auto& t = *tracker;
    kiv::IncomingAnalysis analysis { t };
    Script s { data, size };
    t.rows.push (configFrom (s));

    double now = 1000.0;
    while (s.more())
    {
        const uint8_t op = s.next();
        const int low = op & 0x3f;
        switch (op >> 6)
        {
            case 0:
                now += low * 0.5;
                t.ring.bookTick (now);
                break;
            case 1:
                if ((op & 0x20) != 0)
                {
                    t.rows.push (configFrom (s));
                    t.rows.forget (1 + low % 3);
                    analysis.catchUp();
                }
                else
                {
                    t.ring.bookStart (now);
                }
                break;
            case 2: now += low * 40.0; break;
            default:
            {
                uint8_t message[4] {};
                const int length = 1 + (op & 3);
                for (int i = 0; i < length; ++i)
                    message[i] = s.next();
                now += (low >> 2);
                analysis.analyse (message, length, now);
                checkInRange (t);
            }
        }
    }
    checkInRange (t);
    return 0;
}
