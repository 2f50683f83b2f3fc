#include "device/listening/Listening.h"

#include "device/Chain.h"

namespace kiv::listening
{
Listening::Listening (HeardRows& heardRows, const Probabilities& p) : heard (heardRows)
{
    for (auto& s : slots)
        s = SlotTracker (p);
    for (auto& row : shownBytes)
        row.fill (-1);
    for (auto& row : aside)
        row.fill (-1);
}

void Listening::forgetRow (int r)
{
    if (r < 1 || r > 3)
        return;
    heard.forgetRow (r - 1);
    keepKind[(size_t) r - 1] = 0;
    shownBytes[(size_t) r - 1].fill (-1);
    shownThisRun[(size_t) r - 1] = 0;
    placed[(size_t) r - 1] = placed[3] = {};
}

void Listening::tellRows()
{
    for (int r = 0; r < 3; ++r)
    {
        const int sound = seen.event[r];
        const int signature = sound == KeepSound ? keepKind[(size_t) r] : soundSignature (sound);
        const int values = valuesOf (sound, signatureKind (signature));
        for (auto& s : slots)
            s.setRow (r, sound == KeepSound && signature == 0 ? 128 : values, signature);
    }
}

void Listening::take (const TrackerConfig& settings, const RowSettings::Pushed& pushed, int32_t clockRun)
{
    const bool newRun = clockRun != run;
    const int64_t after = ! newRun && pushed.run == clockRun ? pushed.afterTick : -1;

    // Another sound plays other bytes on the same steps (another channel carries the
    // same): what they played under the sound before is put aside, and what they played
    // under this one, if it comes back, is known again.
    if (settingsSeen)
        for (int r = 0; r < 3; ++r)
        {
            if (settings.event[r] == seen.event[r])
                continue;
            std::array<int16_t, 16> known, none;
            known.fill (-1);
            none.fill (-1);
            if (const auto* w = slots[(size_t) seen.slotOf (r)].shown())
                known = w->bytes[(size_t) r];
            for (auto& s : slots)
                s.knowBytes (r, asideSound[(size_t) r] == settings.event[r] ? aside[(size_t) r] : none);
            aside[(size_t) r] = known;
            asideSound[(size_t) r] = seen.event[r];
        }

    // A slot that walks other rows than before takes its walk over from the slot that
    // walked its first row: row slots first, so that they take over from the chain
    // before the chain slot is set up anew.
    std::array<bool, 4> handed {};
    for (int s = 0; s < 4; ++s)
    {
        const auto shape = WalkShape::of (settings, s);
        const auto was = WalkShape::of (seen, s);
        bool sameRows = shape.count == was.count && shape.chain == was.chain && was.followable;
        for (int i = 0; sameRows && i < shape.count; ++i)
            sameRows = shape.rows[i] == was.rows[i];
        if (! settingsSeen || ! shape.followable || sameRows)
            continue;
        const int parent = seen.slotOf (shape.rows[0]);
        const bool walked = WalkShape::of (seen, parent).followable && slots[(size_t) parent].walkCount() > 0;
        slots[(size_t) s].takeOver (walked ? &slots[(size_t) parent] : nullptr, shape, after);
        handed[(size_t) s] = true;
    }
    for (int s = 0; s < 4; ++s)
        if (! handed[(size_t) s])
            slots[(size_t) s].setWalk (WalkShape::of (settings, s), after);

    seen = settings;
    settingsSeen = true;
    tellRows();

    if (newRun)
    {
        run = clockRun;
        ownClock = false;
        delay.reset();
        floor = 0;
        shownThisRun.fill (0);
        for (auto& s : slots)
            s.startRun();
    }
    if (pushed.evidenceEnded != evidenceEnded)
    {
        evidenceEnded = pushed.evidenceEnded;
        const bool wasIgnored = ignored;
        ignored = pushed.deviceIgnores;
        for (auto& s : slots)
            s.endEvidence (wasIgnored);
    }
    for (int s = 0; s < 4; ++s)
        if (placed[(size_t) s] != slots[(size_t) s].placement())
            heard.publishPlacement (s, placed[(size_t) s] = slots[(size_t) s].placement());
}

void Listening::onOwnClock()
{
    // What was learned on our clock no longer holds, and what its answers were placed on
    // before that was found may be wrong: every walk starts over with the next run.
    if (ownClock)
        return;
    ownClock = true;
    for (int s = 0; s < 4; ++s)
    {
        slots[(size_t) s].clear();
        heard.publishPlacement (s, placed[(size_t) s] = {});
    }
}

void Listening::hear (int s, const ClockRing& ring, int64_t count, double timeMs, MessageKind kind, int data1,
                      int data2)
{
    // A device that ignores our settings plays walks of its own: weighing them against
    // ours would only push the walks it will go on with once it takes them out of the beam.
    if (ownClock || ignored || s < 0 || s > 3)
        return;
    Answer a;
    a.signature = signatureOf (kind, data1);
    a.bytes = data1 | data2 << 7;
    if (! answerAt (ring, run, count, timeMs, floor, delay, a))
        return;
    floor = a.heldFrom;
    publish (s, slots[(size_t) s].hear (a), a, kind);
}

void Listening::showStep (int row, int step, int bytes, MessageKind kind)
{
    const int data1 = bytes & 0x7F, data2 = bytes >> 7;
    heard.recordStep (row, step, knobValue (seen.event[row], kind, data1, data2), data1, data2,
                      static_cast<int> (kind));
    shownBytes[(size_t) row][(size_t) step - 1] = (int16_t) bytes;
    shownThisRun[(size_t) row] = (uint16_t) (shownThisRun[(size_t) row] | 1u << (step - 1));
}

void Listening::publish (int s, const SlotTracker::Heard& h, const Answer& a, MessageKind kind)
{
    auto& tracker = slots[(size_t) s];
    if (placed[(size_t) s] != tracker.placement())
        heard.publishPlacement (s, placed[(size_t) s] = tracker.placement());
    if (tracker.decidedWay() != WalkModel::Unknown && tracker.decidedWay() != believed)
        heard.publishWalkModel (believed = tracker.decidedWay());

    const Walk* w = tracker.shown();
    if (w == nullptr)
        return;
    const auto& shape = tracker.walk (w->variant);

    // A row left on the device's own sound plays the kind of message it was first heard
    // with.
    const bool show = tracker.learned() && h.sounding;
    if (show && seen.event[h.row] == KeepSound && keepKind[(size_t) h.row] == 0)
    {
        keepKind[(size_t) h.row] = a.signature;
        tellRows();
    }

    // What the shown walk knows of its steps, the answers that taught it included, the
    // newest answer's step last, as the step last heard. Another walk shown: what the one
    // before placed in this run and this one does not know sat on steps the device may
    // not have played it on.
    for (int i = 0; i < shape.count; ++i)
    {
        const int r = shape.rows[i];
        const auto rowKind =
            seen.event[r] == KeepSound ? signatureKind (keepKind[(size_t) r]) : soundKind (seen.event[r]);
        for (int step = 1; step <= 16; ++step)
        {
            const int16_t b = w->bytes[(size_t) r][(size_t) step - 1];
            const uint16_t bit = (uint16_t) (1u << (step - 1));
            if (h.switched && b < 0 && (shownThisRun[(size_t) r] & bit) != 0)
            {
                heard.forgetStep (r, step);
                shownBytes[(size_t) r][(size_t) step - 1] = -1;
                shownThisRun[(size_t) r] = (uint16_t) (shownThisRun[(size_t) r] & ~bit);
            }
            else if (show && b >= 0 && b != shownBytes[(size_t) r][(size_t) step - 1] && (r != h.row || step != h.step))
                showStep (r, step, b, rowKind);
        }
    }
    if (show)
        showStep (h.row, h.step, a.bytes, kind);
}
} // namespace kiv::listening
