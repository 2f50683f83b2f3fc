#!/usr/bin/env python3
"""Judges what ardour_check.sh left behind.

  ardour_check.py inject LV2 <session dir> <session name>
      Before the session is loaded again: writes chain records and a few parameter
      values into the LV2 plug-in's saved state, since Ardour gives the LV2 build no
      controls to set them with.

  ardour_check.py check <VST3|LV2> <create log> <load log> <session dir> <session name> <set>
      The controls Ardour showed (VST3: our 78 and the bypass, named as the plug-in
      names them), the values set before saving and every value after loading, and the
      plug-in's own project block in both saved snapshots: the first written by the
      instance that was set up, the second by the instance that loaded it.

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
# What the LV2 state gets on top before it is loaded again.
INJECTED_CHAIN = {"row": "3", "chan": "7", "event": "12"}
INJECTED_VALUES = {"r1_s5": "0", "r2_prog": "77", "r3_last": "9"}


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


def juce_b64_encode(data):
    number = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return "%d.%s" % (len(data), "".join(JUCE_B64[(number >> (6 * i)) & 63] for i in range(count)))


def wrap(root):
    text = b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8")
    return MAGIC + len(text).to_bytes(4, "little") + text + b"\0"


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


def inject(session_dir, name):
    path = lv2_state_file(session_dir, name)
    text = path.read_text()
    strings = [s for s in LV2_STRING.findall(text) if documents(juce_b64_decode(s))]
    if len(strings) != 1:
        fail("%s holds %d plug-in states, not one" % (path, len(strings)))
    root = documents(juce_b64_decode(strings[0]))[0]
    for p in root.iter("P"):
        if p.get("id") in INJECTED_VALUES:
            p.set("v", INJECTED_VALUES[p.get("id")])
    chain = ET.Element("BeforeChain", INJECTED_CHAIN)
    root.insert(0, chain)
    path.write_text(text.replace(strings[0], juce_b64_encode(wrap(root))))
    print("injected into", path)


def controls(log, tag):
    found = []
    for line in pathlib.Path(log).read_text().splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] == "CONTROL" and fields[1] == tag:
            found.append((fields[3], float(fields[4])))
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


def check(fmt, create_log, load_log, session_dir, name, wanted):
    problems = []

    before, after = controls(create_log, "BEFORE"), controls(load_log, "AFTER")
    if fmt == "VST3":
        labels = [label for label, _ in before]
        if labels != expected_labels() + ["Bypass"]:
            problems.append("Ardour shows %d controls %s" % (len(labels), labels))
        if [label for label, _ in after] != labels:
            problems.append("the controls after loading differ: %s" % [label for label, _ in after])
        shown = dict(before)
        for item in filter(None, wanted.split(";")):
            label, fraction = item.split("=")
            a, b = fraction.split("/")
            if abs(shown.get(label, -1.0) - int(a) / int(b)) > 1e-4:
                problems.append("%s is %s before saving, not %s" % (label, shown.get(label), fraction))
        for (label, v0), (_, v1) in zip(before, after):
            if abs(v0 - v1) > 1e-5:
                problems.append("%s was %f when saved and %f after loading" % (label, v0, v1))
    else:
        # Only the wrapper's own ports (free-wheeling, enabled). If a later Ardour shows the
        # LV2 build's parameters, this test should check them as it does the VST3's.
        ours = [label for label, _ in before + after if label in expected_labels()]
        if ours:
            problems.append("Ardour now shows LV2 parameters as controls: %s" % ours)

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
    if fmt == "VST3" and [(c.get("row"), "chan" in c, "mode" in c) for c in chains] != [
            ("1", False, True), ("2", True, True)]:
        problems.append("the saved chain records are %s, not row 1's direction and row 2's own settings"
                        % chains)
    expected_values = values(saved)
    if fmt == "LV2":
        chains = [INJECTED_CHAIN]
        expected_values.update(INJECTED_VALUES)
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

    for p in problems:
        print("FAILED:", p)
    if problems:
        sys.exit(1)
    print("%s: %d controls, project block %s, chain records %s, %d parameter values kept"
          % (fmt, len(before), settings_back, chains_back, len(back)))


if __name__ == "__main__":
    if sys.argv[1] == "inject":
        inject(pathlib.Path(sys.argv[3]), sys.argv[4])
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4], pathlib.Path(sys.argv[5]), sys.argv[6], sys.argv[7])
