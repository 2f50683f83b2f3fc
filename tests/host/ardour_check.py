#!/usr/bin/env python3
"""Judges what ardour_check.sh left behind.

  ardour_check.py check <VST3|LV2> <create log> <load log> <session dir> <session name>
      The controls Ardour showed (our 78, named as the plug-in names them, beside the
      wrapper's own: the VST3's bypass, the LV2's enabled and free-wheeling switches),
      the values set before saving and every value after loading, the plug-in's own
      project block in the saved snapshots (the first written by the instance that was
      set up, the last by the instance that loaded it), and the automation lane's values
      in the plug-in's state where it was played back.

The plug-in's state is JUCE's binary-wrapped XML ("VC2!", a little-endian length, the
document). Ardour keeps a VST3's state as base64 in the session file and an LV2's state
in a Turtle file under the session's plugins folder, where JUCE's LV2 wrapper writes it
in JUCE's own base64 flavour.
"""
import base64
import binascii
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

MAGIC = b"VC2!"
# What the first process's plug-in found in the studio's defaults (ardour_check.sh).
PROJECT = {"outPort": "Studio Out 3", "inPort": "Studio In 3", "clockSource": 1, "clockOffset": 37.0}
# The automation lane (ardour_check.sh): row 2's end step where it was played back.
AUTOMATED = ("r2_last", {"at48000": "9", "at96000": "13"})
AUTOMATED_LABEL = "Row 2 end step"
# The controls each wrapper shows beside ours, and where.
WRAPPER_BEFORE = {"VST3": [], "LV2": ["Free Wheeling", "Enabled"]}
WRAPPER_AFTER = {"VST3": ["Bypass"], "LV2": []}


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def expected_labels():
    """The host's names for our parameters, in host order, written out on their own."""
    labels = ["Chain", "Remote channel", "Auto-send"]
    for n in (1, 2, 3):
        row = "Row %d " % n
        labels.append(row + "on")
        labels += [row + "step %d" % k for k in range(1, 17)]
        labels += [row + s for s in ("direction", "sound", "start step", "end step", "MIDI channel",
                                     "synth sound", "euclid hits", "euclid rotate")]
    return labels


# JUCE's MemoryBlock::toBase64Encoding: "<size>.<chars>", six bits per character from the
# lowest bit of the block up.
JUCE_B64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_b64_decode(text):
    size, _, chars = text.partition(".")
    number = 0
    for i, c in enumerate(chars):
        number |= JUCE_B64.index(c) << (6 * i)
    size = int(size)
    return (number & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def documents(data):
    """Every KIVRemote document wrapped in a byte string."""
    found = []
    at = data.find(MAGIC)
    while at >= 0:
        length = int.from_bytes(data[at + 4:at + 8], "little")
        try:
            root = ET.fromstring(data[at + 8:at + 8 + length].decode("utf-8"))
            if root.tag == "KIVRemote":
                found.append(root)
        except (ET.ParseError, UnicodeDecodeError):
            pass
        at = data.find(MAGIC, at + 1)
    return found


def vst3_document(session_file):
    """The document in the one base64 chunk of the session file that holds one."""
    found = []
    for element in ET.parse(session_file).iter():
        for text in [element.text or ""] + list(element.attrib.values()):
            text = text.strip()
            if len(text) < 64 or not re.fullmatch(r"[A-Za-z0-9+/=\s]+", text):
                continue
            try:
                found += documents(base64.b64decode(text))
            except binascii.Error:
                pass
    if len(found) != 1:
        fail("%s holds %d plug-in states, not one" % (session_file, len(found)))
    return found[0]


LV2_STRING = re.compile(r'"(\d+\.[A-Za-z0-9.+]+)"')


def lv2_state_file(session_dir, snapshot):
    """The state file the snapshot's plug-in entry names: plugins/<processor id>/<state dir>/state.ttl."""
    tree = ET.parse(session_dir / (snapshot + ".ardour"))
    for processor in tree.iter("Processor"):
        lv2 = processor.find("lv2")
        if processor.get("type") == "lv2" and lv2 is not None and lv2.get("state-dir"):
            return session_dir / "plugins" / processor.get("id") / lv2.get("state-dir") / "state.ttl"
    fail("%s.ardour names no LV2 state" % snapshot)


def lv2_document(session_dir, snapshot):
    path = lv2_state_file(session_dir, snapshot)
    found = []
    for text in LV2_STRING.findall(path.read_text()):
        found += documents(juce_b64_decode(text))
    if len(found) != 1:
        fail("%s holds %d plug-in states, not one" % (path, len(found)))
    return found[0]


def controls(log, tag):
    found = []
    for line in pathlib.Path(log).read_text().splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] == "CONTROL" and fields[1] == tag:
            found.append((fields[3], float(fields[4])))
    return found


def set_values(log):
    """What the first process set each control to, in Ardour's terms."""
    found = {}
    for line in pathlib.Path(log).read_text().splitlines():
        fields = line.split("\t")
        if len(fields) == 3 and fields[0] == "SET":
            found[fields[1]] = float(fields[2])
    return found


def project_block(root):
    def read(key, text):
        try:
            return type(PROJECT[key])(float(text)) if not isinstance(PROJECT[key], str) else text
        except (TypeError, ValueError):
            return text
    return ({key: read(key, root.get(key)) for key in PROJECT},
            [dict(e.attrib) for e in root.iter("BeforeChain")])


def values(root):
    return {p.get("id"): p.get("v") for p in root.iter("P")}


def check(fmt, create_log, load_log, session_dir, name):
    problems = []

    before, after = controls(create_log, "BEFORE"), controls(load_log, "AFTER")
    labels = [label for label, _ in before]
    if labels != WRAPPER_BEFORE[fmt] + expected_labels() + WRAPPER_AFTER[fmt]:
        problems.append("Ardour shows %d controls %s" % (len(labels), labels))
    if [label for label, _ in after] != labels:
        problems.append("the controls after loading differ: %s" % [label for label, _ in after])
    shown = dict(before)
    wanted = set_values(create_log)
    if not wanted:
        problems.append("nothing was set")
    for label, v in wanted.items():
        if abs(shown.get(label, -1.0) - v) > 1e-4:
            problems.append("%s is %s before saving, not %s" % (label, shown.get(label), v))
    for (label, v0), (_, v1) in zip(before, after):
        # The automated control shows the lane's value where the playhead is.
        if abs(v0 - v1) > 1e-5 and label != AUTOMATED_LABEL:
            problems.append("%s was %f when saved and %f after loading" % (label, v0, v1))

    if fmt == "VST3":
        saved = vst3_document(session_dir / (name + ".ardour"))
        reloaded = vst3_document(session_dir / "reloaded.ardour")
    else:
        saved = lv2_document(session_dir, name)
        reloaded = lv2_document(session_dir, "reloaded")

    settings, chains = project_block(saved)
    if settings != PROJECT:
        problems.append("the saved project block is %s, not %s" % (settings, PROJECT))
    # Rows 1 and 2 are chained: the leader keeps its own direction, the follower its
    # channel, sound and direction.
    if [(c.get("row"), "chan" in c, "mode" in c) for c in chains] != [
            ("1", False, True), ("2", True, True)]:
        problems.append("the saved chain records are %s, not row 1's direction and row 2's own settings"
                        % chains)
    expected_values = values(saved)
    if len(expected_values) != 78:
        problems.append("the saved state has %d parameters" % len(expected_values))

    # The instance that loaded the session reports it back as it was saved, although the
    # studio's defaults now name other ports and another clock.
    settings_back, chains_back = project_block(reloaded)
    if settings_back != PROJECT:
        problems.append("after loading, the project block is %s, not %s" % (settings_back, PROJECT))
    if chains_back != chains:
        problems.append("after loading, the chain records are %s, not %s" % (chains_back, chains))
    back = values(reloaded)
    for pid, v in expected_values.items():
        if back.get(pid) != v:
            problems.append("after loading, %s is %s, not %s" % (pid, back.get(pid), v))

    # The automation lane played back into the plug-in at each place.
    pid, wanted_there = AUTOMATED
    for snapshot, v in wanted_there.items():
        there = values(vst3_document(session_dir / (snapshot + ".ardour")) if fmt == "VST3"
                       else lv2_document(session_dir, snapshot))
        if there.get(pid) != v:
            problems.append("played back at %s, %s is %s, not %s" % (snapshot[2:], pid, there.get(pid), v))

    for p in problems:
        print("FAILED:", p)
    if problems:
        sys.exit(1)
    print("%s: %d controls, project block %s, chain records %s, %d parameter values kept"
          % (fmt, len(before), settings_back, chains_back, len(back)))


if __name__ == "__main__":
    check(sys.argv[2], sys.argv[3], sys.argv[4], pathlib.Path(sys.argv[5]), sys.argv[6])
