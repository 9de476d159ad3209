#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets: fuzz/corpus/<target>/.

Each corpus holds the tests' fixtures (tests/data/...), the small files below that the tests
build in code, and small files of the layouts that have cost time, memory, entries or true words before:
keys that share their ends or their hash's low bits, packages whose directory states sizes that
do not hold, packages of many small entries or many records naming one entry, older files whose values are moved twice, grids of length 1 and macro destinations
whose key names another voice.

A file whose fault is not mended yet fails its target; it is written to fuzz/findings/ instead,
named in PENDING below, and moves to its corpus (out of PENDING) once it passes.
Run again after changing it; the output is the same every time.
"""

import hashlib
import json
import pathlib
import re
import struct
import zlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
FINDINGS = ROOT / "fuzz" / "findings"
DATA = ROOT / "tests" / "data"

# Files that still fail their target, by target; see fuzz/findings/README.md.
PENDING: dict[str, set[str]] = {}

def legacy_full():
    """The older-format project of the reader's tests, with a member of almost every kind."""
    source = (ROOT / "tests" / "documents" / "legacy" / "legacy_reader_test.cpp").read_text()
    return re.search(r'kFullDocument = R"\((.*?)\)";', source, re.S).group(1) + "\n"

def legacy(pattern_members, extra=""):
    """A small older-format project: one drum track, with the pattern's members given."""
    return ('{"patterns": [{"kit": {"sounds": [{"machine": "drum", "id": "kick", "name": "Kick"}]%s}, '
            '"numTracks": 1, "tracks": [{"soundIndex": 0, "steps": [{"i": 0}]}]%s}]}\n' % (extra, pattern_members))


LEGACY_SMALL = {
    "legacy_one_track.json": legacy(""),
    "legacy_length_twice.json": legacy(', "length": -70000'),
    "legacy_macro_target_nan.json": legacy(
        "", ', "macros": [{"name": "M", "dests": [{"track": 0, "param": "res_tune", "target": -NaN}]}]'),
    "legacy_track_length_twice.json":
        '{"patterns": [{"kit": {"sounds": [{"machine": "drum"}]}, "numTracks": 1, '
        '"tracks": [{"soundIndex": 0, "length": -5, "steps": [{"i": 0}]}]}]}\n',
    "legacy_length_subnormal.json": legacy(', "length": 1e-320'),
    "legacy_numtracks_over_32_bits.json":
        '{"patterns": [{"kit": {"sounds": [{"machine": "drum"}]}, "numTracks": 4294967297, '
        '"tracks": [{"soundIndex": 0, "steps": [{"i": 0}]}]}]}\n',
    "legacy_numtracks_1e9.json":
        '{"patterns": [{"kit": {"sounds": [{"machine": "drum"}]}, "numTracks": 1e9, '
        '"tracks": [{"soundIndex": 0, "steps": [{"i": 0}]}]}]}\n',
    # What a save leaves out, each told at its member: a plain file's samples (no audio), patterns
    # past the first, samples past the 64 slots, a step given twice at one index.
    "legacy_samples_without_audio.json": legacy("")[:-2] + ', "samples": ["kick.wav", {"name": "snare.wav"}, ""]}\n',
    "legacy_patterns_past_first.json": legacy("")[:-3] + ', {"bpm": 90}, {}]}\n',
    "legacy_samples_past_slots.json":
        legacy("")[:-2] + ', "samples": [%s]}\n' % ", ".join('"s%d.wav"' % i for i in range(66)),
    "legacy_step_listed_again.json":
        '{"patterns": [{"kit": {"sounds": [{"machine": "drum"}]}, "numTracks": 1, "tracks": [{"soundIndex": 0, '
        '"steps": [{"i": 2, "note": 70}, {"i": 2.5, "velocity": 5, "locks": [{"param": "res_tune", "value": 80}]}]}]}]}\n',
}


def legacy_repeated_entries():
    """Older files that list one parameter again where a save keys the list by parameter and keeps
    the later entry: a step's lock twice (and again in a step listed twice), a macro's destination
    on one track and param three times and forty times, and a step's and a track's randomisation
    and a sound's velocity route twice."""
    def lock(value):
        return '{"param": "res_tune", "value": %d}' % value

    def dest(target):
        return '{"track": 0, "param": "level", "target": %s}' % target

    def with_kit(kit, track):
        return ('{"patterns": [{"kit": {"sounds": [{"machine": "drum", "id": "kick"%s}]%s}, "numTracks": 1, '
                '"tracks": [{"soundIndex": 0%s}]}]}\n' % (kit[0], kit[1], track))

    def macro(dests):
        return with_kit(("", ', "macros": [{"name": "M", "dests": [%s]}]' % ", ".join(dests)), ', "steps": [{"i": 0}]')

    twice = '{"param": "bleed", "depth": 0.1}, {"param": "bleed", "depth": 0.3}'
    return {
        "legacy_lock_listed_again.json": with_kit(("", ""), ', "steps": [{"i": 0, "locks": [%s, %s]}, '
                                                  '{"i": 1, "locks": [%s]}, {"i": 1, "locks": [%s]}]'
                                                  % (lock(60), lock(70), lock(60), lock(70))),
        "legacy_dest_listed_again.json": macro([dest("0.8"), dest("0.2"), dest("0.5")]),
        "legacy_dest_forty_times.json": macro([dest("0.%02d" % d) for d in range(40)]),
        "legacy_param_lists_listed_again.json":
            with_kit((', "velDests": [{"param": "level", "depth": 0.25}, {"param": "level", "depth": 0.5}]', ""),
                     ', "trackRands": [%s], "steps": [{"i": 0, "rands": [%s]}]' % (twice, twice)),
    }


LEGACY_SMALL.update(legacy_repeated_entries())


def behind_a_stub(stub, archive):
    """The archive behind other bytes with its offsets moved past them, as a self-extracting
    program carries it (or "zip -A" leaves it)."""
    out = bytearray(stub + archive)
    end = len(out) - 22
    directory = struct.unpack_from("<I", archive, len(archive) - 22 + 16)[0] + len(stub)
    q = directory
    while q < end:
        struct.pack_into("<I", out, q + 42, struct.unpack_from("<I", out, q + 42)[0] + len(stub))
        q += 46 + sum(struct.unpack_from("<HHH", out, q + 28))
    struct.pack_into("<I", out, end + 16, directory)
    return bytes(out)


def refused():
    """Files an open refuses, each with the reason it names: text that is no JSON, a package behind
    other bytes (moved or not), a package zipped with its folder, a project.json zipped so."""
    document, assets = every_member_project()
    package = zip_bytes([{"name": "instance.json", "data": text(document)}] +
                        [{"name": n, "data": d} for n, d in assets.items()])
    return {
        "refused_not_json.tvp": b"name = Old song\n",
        "refused_json_cut_short.json": LEGACY_SMALL["legacy_one_track.json"].encode()[:40],
        "refused_bytes_before_package.tavi": b"#!/bin/sh\nexit 0\n" + package,
        "refused_package_behind_stub.tavi": behind_a_stub(b"\x7fELF\x02\x01\x01\x00" + bytes(56), package),
        "refused_document_in_folder.tavi": zip_bytes([{"name": "MyProject/instance.json", "data": text(document)}]),
        "refused_older_in_folder.tvp": zip_bytes([{"name": "Old/project.json",
                                                   "data": LEGACY_SMALL["legacy_one_track.json"].encode()}]),
    }


# --- Keys ---------------------------------------------------------------------------------------

MASK64 = (1 << 64) - 1
MUL = (0xC6A4A793 << 32) + 0x5BD1E995


def _shift_mix(v):
    return v ^ (v >> 47)


def std_string_hash(data, seed=0xC70F6907):
    """The 64-bit string hash of the GNU C++ library, whose seed is fixed."""
    h = (seed ^ (len(data) * MUL)) & MASK64
    aligned = len(data) & ~7
    for i in range(0, aligned, 8):
        h ^= (_shift_mix((int.from_bytes(data[i:i + 8], "little") * MUL) & MASK64) * MUL) & MASK64
        h = (h * MUL) & MASK64
    if len(data) & 7:
        h ^= int.from_bytes(data[aligned:], "little")
        h = (h * MUL) & MASK64
    return _shift_mix((_shift_mix(h) * MUL) & MASK64)


KEY_COUNT = 300


def shared_end_keys():
    """Keys of one length whose first and last eight bytes are the same."""
    return ["aaaaaaaa%06dzzzzzzzz" % i for i in range(KEY_COUNT)]


def middle_keys():
    """Keys that differ only in their middle bytes."""
    return ["prefix-of-sixteen-%06d-suffix-of-sixteen" % i for i in range(KEY_COUNT)]


def low_hash_bit_keys(bits=12):
    """Keys whose hash has its low bits all zero: one bucket of any table up to 2^bits places."""
    keys, i = [], 0
    while len(keys) < KEY_COUNT:
        key = "k%08d" % i
        if std_string_hash(key.encode()) & ((1 << bits) - 1) == 0:
            keys.append(key)
        i += 1
    return keys


# --- Packages -----------------------------------------------------------------------------------


def zip_bytes(entries, directory_order=None):
    """An archive, its entries stored unless `deflate` is set. Each entry is a dict: name (text, or
    bytes as stored), data, and optionally deflate, stated (the stored size its header and record
    give; of a stored entry, the unpacked size too), local_signature,
    record_extra (added to the record's sizes only), record_crc, record_flags, record_method and
    record_unpacked (what its record gives in place of the true values) and points_into (an entry's index and a
    distance into its data: where the record puts its header). The directory lists the entries in
    `directory_order` (indexes) when given, else in the order their bytes lie."""
    out, records, data_at = bytearray(), [], []
    for e in entries:
        name, data = e["name"], e["data"]
        name = name if isinstance(name, bytes) else name.encode()
        crc = zlib.crc32(data)
        method, payload = 0, data
        if e.get("deflate"):
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            method, payload = 8, packer.compress(data) + packer.flush()
        stated = e.get("stated", len(payload))
        unpacked = len(data) if method == 8 else stated
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", e.get("local_signature", 0x04034B50), 20, 0, method, 0, 0, crc,
                           stated, unpacked, len(name), 0)
        out += name
        data_at.append(len(out))
        out += payload
        records.append((e, name, crc, stated, unpacked, method, offset))
    packed = []
    for e, name, crc, stated, unpacked, method, offset in records:
        if "points_into" in e:
            index, distance = e["points_into"]
            offset = data_at[index] + distance
        # A deflated entry's record states its stored size with the extra; a stored one's both.
        size = stated + e.get("record_extra", 0)
        unpacked = e.get("record_unpacked", unpacked if method == 8 else size)
        packed.append(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, e.get("record_flags", 0),
                                  e.get("record_method", method), 0, 0, e.get("record_crc", crc), size, unpacked,
                                  len(name), 0, 0, 0, 0, 0, offset) + name)
    directory = len(out)
    for i in directory_order or range(len(packed)):
        out += packed[i]
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(packed), len(packed), len(out) - directory,
                       directory, 0)
    return bytes(out)


def wav(frames, seed):
    """A mono 16-bit WAV of a little noise."""
    samples = bytes((seed * 7 + i * 13) & 0xFF for i in range(frames * 2))
    fmt = struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def every_member_project():
    """The instance document and asset of the project fixture."""
    import zipfile
    with zipfile.ZipFile(DATA / "documents" / "every_member.project.tavi") as z:
        document = json.loads(z.read("instance.json"))
        assets = {i.filename: z.read(i) for i in z.infolist() if i.filename.startswith("assets/")}
    return document, assets


def text(document):
    return json.dumps(document, indent=2).encode() + b"\n"


def two_asset_project():
    """The project fixture with a second sample of its own, both slots' audio in the archive."""
    document, assets = every_member_project()
    second = wav(480, 5)
    digest = hashlib.sha256(second).hexdigest()
    document["state"]["samples"]["smp-second"] = {"order": 2, "name": "second.wav"}
    document["assets"]["smp-second"] = "asset:" + digest
    assets["assets/" + digest] = second
    return document, assets


def packages():
    document, assets = every_member_project()
    plain = [{"name": "instance.json", "data": text(document)}]
    plain += [{"name": n, "data": d} for n, d in assets.items()]
    files = {}
    # An unknown entry whose header and record say 500 bytes where it holds 100 (past the end of
    # the archive), listed before one whose local signature is damaged (whose bytes lie before it).
    order = list(range(len(plain))) + [len(plain) + 1, len(plain)]
    files["zip_size_past_end.tavi"] = zip_bytes(plain + [
        {"name": "x/b.bin", "data": bytes(i & 0xFF for i in range(400)), "local_signature": 0x04034B51},
        {"name": "x/a.bin", "data": bytes(range(100)), "stated": 500},
    ], order)
    # The same with the first of them an asset that a slot names.
    named, named_assets = two_asset_project()
    (name_a, data_a), (name_b, data_b) = sorted(named_assets.items())
    files["zip_size_past_end_named.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": name_b, "data": data_b, "local_signature": 0x04034B51},
        {"name": name_a, "data": data_a, "stated": len(data_a) + 400},
    ], [0, 2, 1])
    # An asset whose record states 200 bytes more than its data, reaching into the next asset,
    # which is intact.
    files["zip_size_into_next.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": name_a, "data": data_a, "record_extra": 200},
        {"name": name_b, "data": data_b},
    ])
    # An asset whose bytes do not match its name.
    files["asset_not_its_name.tavi"] = zip_bytes(
        [{"name": "instance.json", "data": text(document)}] +
        [{"name": n, "data": d[:-1] + bytes([d[-1] ^ 1])} for n, d in assets.items()])
    # Two records of one asset's name, as appending to an archive leaves them: the first damaged
    # in some way or not what its name says, the second whole, which is read and saved.
    for what, first in [("checksum", {"record_crc": 0}), ("encrypted", {"record_flags": 1}),
                        ("method", {"record_method": 12}), ("signature", {"local_signature": 0x04034B51}),
                        ("not_its_name", {"data": wav(480, 9)})]:
        files["same_name_first_%s.tavi" % what] = zip_bytes([
            {"name": "instance.json", "data": text(named)},
            {"name": name_a, "data": data_a, **first},
            {"name": name_a, "data": data_a},
            {"name": name_b, "data": data_b},
        ])
    # A slot's asset that is no audio this build decodes (as a newer version's format would be), in
    # two records: the first with one byte changed, the second whole, which is read and kept.
    newer = b"TAVX" + bytes((i * 7 + 3) & 0xFF for i in range(4, 1004))
    changed = bytearray(newer)
    changed[502] ^= 0x20
    newer_name = "assets/" + hashlib.sha256(newer).hexdigest()
    newer_named = json.loads(json.dumps(named).replace(name_a[len("assets/"):], newer_name[len("assets/"):]))
    files["same_name_first_changed_not_audio.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(newer_named)},
        {"name": newer_name, "data": bytes(changed)},
        {"name": newer_name, "data": newer},
        {"name": name_b, "data": data_b},
    ])
    # Two whole records of a name no slot names: the first is read and saved, the second told as
    # left out.
    files["same_name_both_whole.tavi"] = zip_bytes(plain + [
        {"name": "readme.txt", "data": b"one"}, {"name": "readme.txt", "data": b"two"}])
    # A sample whose bytes hold a local header's signature, and a damaged record pointing there.
    signed = bytearray(data_a)
    signed[60:64] = b"PK\x03\x04"
    signed[64:94] = bytes(30)
    signed_named = json.loads(json.dumps(named).replace(name_a[len("assets/"):],
                                                        hashlib.sha256(signed).hexdigest()))
    files["signature_inside_an_asset.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(signed_named)},
        {"name": "assets/" + hashlib.sha256(signed).hexdigest(), "data": bytes(signed)},
        {"name": name_b, "data": data_b},
        {"name": "notes/junk.bin", "data": b"junk", "points_into": (1, 60)},
    ])
    # A name in a code page that is not UTF-8.
    files["name_not_utf8.tavi"] = zip_bytes(plain + [{"name": b"notes/caf\xe9.txt", "data": b"caf\xe9"}])
    # A steps grid cut to one step, and a macro destination whose key names another voice.
    grid, _ = every_member_project()
    grid["audition"]["ext"]["com.tavimorra.steps/1"]["length"] = 1
    files["grid_length_one.tavi"] = zip_bytes([{"name": "instance.json", "data": text(grid)}] +
                                              [{"name": n, "data": d} for n, d in assets.items()])
    macro, _ = every_member_project()
    macro["state"]["macros"]["macro1"]["dests"]["v-layered:res_tune"] = {
        "voice": "v-kick", "param": "res_tune", "target": 60}
    files["macro_dest_other_voice.tavi"] = zip_bytes([{"name": "instance.json", "data": text(macro)}] +
                                                     [{"name": n, "data": d} for n, d in assets.items()])
    files.update(intact_asset_overrun())
    files.update(one_field_wrong())
    files.update(many_records())
    return files


def one_field_wrong():
    """Packages with one field of one record wrong, and the names and records other tools leave:
    the fixture whose directory states the document's stored size one byte too large; the
    document deflated and last, its stored size 64 too large (into the directory); notes this
    build does not read, deflated, stated far larger than their stream, ahead of the document;
    an asset named with backslashes, alone and after the record of its name with slashes; and a
    document updated by appending a second record of it."""
    files = {}
    fixture = bytearray((DATA / "documents" / "every_member.project.tavi").read_bytes())
    end = len(fixture) - 22
    q = struct.unpack_from("<I", fixture, end + 16)[0]
    while fixture[q + 46:q + 46 + struct.unpack_from("<H", fixture, q + 28)[0]] != b"instance.json":
        q += 46 + sum(struct.unpack_from("<HHH", fixture, q + 28))
    struct.pack_into("<I", fixture, q + 20, struct.unpack_from("<I", fixture, q + 20)[0] + 1)
    files["one_field_document_stored_size_one_over.tavi"] = bytes(fixture)
    named, named_assets = two_asset_project()
    (name_a, data_a), (name_b, data_b) = sorted(named_assets.items())
    files["one_field_document_last_size_into_directory.tavi"] = zip_bytes([
        {"name": name_a, "data": data_a},
        {"name": name_b, "data": data_b},
        {"name": "instance.json", "data": text(named), "deflate": True, "record_extra": 64},
    ])
    notes = b"".join(b"line %d of the notes another tool keeps here\n" % i for i in range(40))
    files["one_field_notes_size_over_the_document.tavi"] = zip_bytes([
        {"name": "notes/readme.txt", "data": notes, "deflate": True, "record_extra": 1200},
        {"name": "instance.json", "data": text(named), "deflate": True},
        {"name": name_a, "data": data_a},
        {"name": name_b, "data": data_b},
    ])
    backslashed = name_a.replace("/", "\\").encode()
    files["name_with_backslashes.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": backslashed, "data": data_a},
        {"name": name_b, "data": data_b},
    ])
    files["name_with_backslashes_after_slashes.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": name_a, "data": data_a},
        {"name": backslashed, "data": data_a},
        {"name": name_b, "data": data_b},
    ])
    updated = json.loads(json.dumps(named))
    updated["state"]["samples"]["smp-second"]["name"] = "second, renamed.wav"
    files["document_updated_by_appending.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": name_a, "data": data_a},
        {"name": name_b, "data": data_b},
        {"name": "instance.json", "data": text(updated)},
    ])
    # Sizes that disagree with bytes that check out, names from "./", a folder holding bytes, and
    # bytes after the end record.
    files["one_field_document_unpacked_size_one_over.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named), "deflate": True, "record_unpacked": len(text(named)) + 1},
        {"name": name_a, "data": data_a},
        {"name": name_b, "data": data_b, "record_unpacked": 0xFFFFFFFF},
    ])
    files["one_field_notes_size_past_the_limit.tavi"] = zip_bytes([
        {"name": "notes/readme.txt", "data": notes, "deflate": True, "record_unpacked": 0x40000001},
        {"name": "instance.json", "data": text(named), "deflate": True},
        {"name": name_a, "data": data_a},
    ])
    files["names_from_the_top.tavi"] = zip_bytes([
        {"name": "./instance.json", "data": text(named), "deflate": True},
        {"name": "./" + name_a, "data": data_a},
        {"name": name_b, "data": data_b},
        {"name": "instance.json", "data": text(updated)},
    ])
    files["folder_holding_bytes.tavi"] = zip_bytes([
        {"name": "instance.json", "data": text(named)},
        {"name": b"notes\\", "data": notes},
        {"name": "empty/", "data": b""},
        {"name": name_a, "data": data_a},
    ])
    files["bytes_after_the_end_record.tavi"] = files["name_with_backslashes.tavi"] + b"\0appended"
    return files


def records_naming_one_entry(archive, index, count, extra, crc_wrong):
    """The archive with `count` more records naming the header of its entry at `index`, named
    "notes/r000" on: each states the entry's stored size plus `extra` (its unpacked size as the
    entry's), its checksum one bit off when `crc_wrong`."""
    out = bytearray(archive)
    end = len(out) - 22
    q = struct.unpack_from("<I", out, end + 16)[0]
    directory = q
    for _ in range(index):
        q += 46 + sum(struct.unpack_from("<HHH", out, q + 28))
    record = out[q:q + 46 + struct.unpack_from("<H", out, q + 28)[0]]
    added = bytearray()
    for i in range(count):
        name = b"notes/r%03d" % i
        copy = bytearray(record[:46]) + name
        struct.pack_into("<H", copy, 28, len(name))
        struct.pack_into("<I", copy, 20, struct.unpack_from("<I", record, 20)[0] + extra)
        if crc_wrong:
            copy[16] ^= 1
        added += copy
    total = struct.unpack_from("<H", out, end + 10)[0] + count
    tail = bytearray(out[end:])
    struct.pack_into("<HHI", tail, 8, total, total, end - directory + len(added))
    return bytes(out[:end] + added + tail)


def many_records():
    """Packages of many records, which an open must read at what the file holds: many small
    deflated notes beside the document, stating their sizes or none; many copies of the document,
    each its own record of the name; and many records naming one asset's header, their sizes one
    byte apart or equal, their checksums right or wrong."""
    named, named_assets = two_asset_project()
    (name_a, data_a), (name_b, data_b) = sorted(named_assets.items())
    files = {}
    project = [{"name": "instance.json", "data": text(named), "deflate": True},
               {"name": name_a, "data": data_a}, {"name": name_b, "data": data_b}]
    for what, unpacked in [("", {}), ("_stating_no_size", {"record_unpacked": 0})]:
        notes = [{"name": "notes/%05d.txt" % i, "data": b"note %05d: la la la la la" % i, "deflate": True,
                  **unpacked} for i in range(200)]
        files["many_small_notes%s.tavi" % what] = zip_bytes(project + notes)
    files["many_copies_of_the_document.tavi"] = zip_bytes(
        [{"name": "instance.json", "data": text(named), "deflate": True} for _ in range(30)] + project[1:])
    plain = zip_bytes(project)
    for what, extra, crc_wrong in [("sizes_apart_checksum_wrong", 1, True), ("sizes_apart", 1, False),
                                   ("checksum_wrong", 0, True)]:
        files["many_records_naming_one_asset_%s.tavi" % what] = records_naming_one_entry(
            plain, 1, 200, extra, crc_wrong)
    return files


def intact_asset_overrun():
    """A sample whose bytes hold a whole local header that a record names, behind an entry whose
    record states more bytes than it holds, reaching over the sample's header: into its data past
    the header inside, or over the whole sample into the next asset; or behind two such entries.
    The directory lists them in the order of their bytes or the other way round. The sample is
    read whole every time."""
    named, named_assets = two_asset_project()
    (name_a, data_a), (name_b, data_b) = sorted(named_assets.items())
    signed = bytearray(data_a)
    signed[60:64] = b"PK\x03\x04"
    signed[64:94] = bytes(30)
    digest = hashlib.sha256(signed).hexdigest()
    document = json.loads(json.dumps(named).replace(name_a[len("assets/"):], digest))
    header = 30 + len("assets/" + digest)
    first = {"name": "notes/first.bin", "data": b"first"}
    before_size = 30 + len("notes/before.bin") + len(b"before")
    files = {}
    for reach, extra, twice in (("into_its_data", header + 100, False), ("over_it", header + len(signed) + 10, False),
                                ("twice_into_its_data", header + 100, True)):
        entries = [
            {"name": "instance.json", "data": text(document)},
            {"name": "notes/before.bin", "data": b"before", "record_extra": extra},
            {"name": "assets/" + digest, "data": bytes(signed)},
            {"name": name_b, "data": data_b},
            {"name": "notes/junk.bin", "data": b"junk", "points_into": (2, 60)},
        ]
        if twice:
            entries[1:1] = [dict(first, record_extra=before_size + extra)]
            entries[-1] = dict(entries[-1], points_into=(3, 60))
        files["intact_asset_overrun_%s.tavi" % reach] = zip_bytes(entries)
        files["intact_asset_overrun_%s_reversed.tavi" % reach] = zip_bytes(entries, list(range(len(entries)))[::-1])
    return files


def long_lists_and_moved_words():
    """Kept values inside long lists, a macro destination whose members make another's key, a
    placed note whose values lie past their ranges, and a step of the grid without the locks or
    the slide that its notes still hold."""
    def package(document):
        _, assets = every_member_project()
        return zip_bytes([{"name": "instance.json", "data": text(document)}] +
                         [{"name": n, "data": d} for n, d in assets.items()])
    files = {}
    lists, _ = every_member_project()
    lists["audition"]["lanes"] += [{"target": "lane-%d" % i, "points": [[0, 0.5]]} for i in range(20)]
    lists["meta"]["tags"] = list(range(20)) + ["drums"]
    files["kept_points_in_long_lists.tavi"] = package(lists)
    for name, target in (("macro_dest_onto_existing_key.tavi", 30),
                         ("macro_dest_onto_existing_key_out_of_range.tavi", -70000)):
        macro, _ = every_member_project()
        macro["state"]["macros"]["macro1"]["dests"]["v-grains:res_tune"] = {
            "voice": "v-layered", "param": "flt_cutoff", "target": target}
        files[name] = package(macro)
    placed, _ = every_member_project()
    note = placed["audition"]["notes"][0]
    note["set"]["flt_cutoff"] = 1e12
    note["rand"]["params"]["flt_cutoff"] = -5
    files["placed_note_out_of_range.tavi"] = package(placed)
    for step, member in (("0", "locks"), ("4", "slide")):
        grid, _ = every_member_project()
        del grid["audition"]["ext"]["com.tavimorra.steps/1"]["voices"]["v-layered"]["steps"][step][member]
        files["grid_step_without_%s.tavi" % member] = package(grid)
    return files


def renamed_ids_out_of_range():
    """Values past their ranges in members whose ids an open renames: a voice id too long to hold
    (renamed wherever it is named), the fixture's empty ids and its voice id holding a NUL."""
    def renamed(value, old, new):
        if isinstance(value, str):
            return new if value == old else value
        if isinstance(value, list):
            return [renamed(item, old, new) for item in value]
        if isinstance(value, dict):
            return {(new + k[len(old):] if k == old or k.startswith(old + ":") else k): renamed(v, old, new)
                    for k, v in value.items()}
        return value
    document, assets = every_member_project()
    document = renamed(document, "v-grains", "v-grains-with-an-id-far-too-long-to-hold")
    state = document["state"]
    state["voices"]["v-grains-with-an-id-far-too-long-to-hold"]["gain"] = 5
    state["macros"]["macro1"]["dests"]["v-layered\0kick:res_tune"]["target"] = -70000
    state["macros"]["macro2"]["dests"][":cutoff"]["target"] = 1e9
    state["samples"][""]["slices"] = [1.5]
    return zip_bytes([{"name": "instance.json", "data": text(document)}] +
                     [{"name": n, "data": d} for n, d in assets.items()])


def colon_key_with_an_empty_id(colons=10000):
    """A macro destination keyed "nope", many colons and "cutoff" in the project fixture, whose
    voice of an empty id the open renames: every start of the key before a colon could be a
    voice's id."""
    document, assets = every_member_project()
    document["state"]["macros"]["macro1"]["dests"]["nope" + ":" * colons + "cutoff"] = {
        "voice": "nope", "param": "cutoff", "target": 1}
    return zip_bytes([{"name": "instance.json", "data": text(document)}] +
                     [{"name": n, "data": d} for n, d in assets.items()])


def kit_with_keys(keys):
    """The kit fixture with unknown members of the given keys at its root."""
    document = json.loads((DATA / "documents" / "every_member.kit.tavi").read_text())
    for i, key in enumerate(keys):
        document[key] = i
    return text(document)


def kit_with_swing():
    """The kit fixture whose audition has a clip-wide swing entry of 0.7 and one for v-kick."""
    document = json.loads((DATA / "documents" / "every_member.kit.tavi").read_text())
    project, _ = every_member_project()
    audition = document["audition"] = project["audition"]
    del audition["ext"]["com.tavimorra.steps/1"]["swing"]
    audition["swing"] = [{"bar": 0, "grid": "1/16", "amount": 0.7},
                         {"bar": 0, "grid": "1/16", "voice": "v-kick", "amount": 0.7}]
    return text(document)


def keys_of(value, into):
    if isinstance(value, dict):
        for key, member in value.items():
            into.add(key)
            keys_of(member, into)
    elif isinstance(value, list):
        for item in value:
            keys_of(item, into)
    return into


def dictionary(words):
    """A libFuzzer dictionary: one quoted word a line, bytes beyond ASCII escaped."""
    def quoted(word):
        return "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else "\\x%02X" % b
                       for b in word.encode() for c in [chr(b)])
    return "".join('"%s"\n' % quoted(w) for w in sorted(words)).encode()


def object_of(keys):
    return ("{" + ",".join('"%s":%d' % (k, i) for i, k in enumerate(keys)) + "}\n").encode()


# --- Writing ------------------------------------------------------------------------------------


def main():
    fixtures = {
        "every_member.project.tavi": (DATA / "documents" / "every_member.project.tavi").read_bytes(),
        "every_member.kit.tavi": (DATA / "documents" / "every_member.kit.tavi").read_bytes(),
    }
    clips = {p.name: p.read_bytes() for p in sorted((DATA / "clip").glob("*.json"))}
    legacy_files = {"legacy_full.json": legacy_full().encode()}
    legacy_files.update({n: t.encode() for n, t in LEGACY_SMALL.items()})
    zips = packages()
    key_sets = {"keys_shared_ends": shared_end_keys(), "keys_low_hash_bits": low_hash_bit_keys(),
                "keys_middle": middle_keys()}
    kits = {n + ".kit.tavi": kit_with_keys(k) for n, k in key_sets.items()}
    kits["swing_entries.kit.tavi"] = kit_with_swing()
    # The open decides the format from the bytes once: a byte order mark is skipped before either
    # format, and a document of ours that lost its kind is still ours.
    mark = b"\xef\xbb\xbf"
    kindless, _ = every_member_project()
    del kindless["kind"]
    marked = {"format_older_behind_mark.json": mark + LEGACY_SMALL["legacy_one_track.json"].encode(),
              "format_kindless_behind_mark.tavi": mark + text(kindless)}

    corpora = {
        "round_trip": {**fixtures, **legacy_files, **zips, **kits, **marked, **refused(),
                       **long_lists_and_moved_words(),
                       "renamed_ids_out_of_range.tavi": renamed_ids_out_of_range(),
                       "colon_key_with_an_empty_id.tavi": colon_key_with_an_empty_id()},
        "zip_reader": {"every_member.project.tavi": fixtures["every_member.project.tavi"], **zips},
        "json_parser": {"every_member.kit.tavi": fixtures["every_member.kit.tavi"], **clips,
                        "legacy_full.json": legacy_files["legacy_full.json"],
                        **{n + ".json": object_of(k) for n, k in key_sets.items()}},
        "legacy_reader": legacy_files,
    }
    # Member names as the files spell them, quoted, so that mutations can put one in another's place.
    document, _ = every_member_project()
    names = keys_of(document, set()) | keys_of(json.loads(legacy_files["legacy_full.json"]), set())
    names = {'"%s"' % n for n in names if n} | {"true", "false", "null", "-NaN", "1e-320", "4294967297"}
    archive = {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "instance.json", "assets/", "project.json",
               "samples/"}
    dictionaries = {"round_trip": names | archive, "zip_reader": archive, "json_parser": {"true", "false", "null"},
                    "legacy_reader": names}
    for target, words in dictionaries.items():
        (ROOT / "fuzz" / (target + ".dict")).write_bytes(dictionary(words))
    if FINDINGS.exists():
        for old in FINDINGS.glob("*"):
            if old.name != "README.md" and not old.name.startswith("fuzzed-"):
                old.unlink()
    for target, files in corpora.items():
        folder = CORPUS / target
        folder.mkdir(parents=True, exist_ok=True)
        # Inputs a fuzzer found ("fuzzed-...") are kept; everything else is written afresh.
        for old in folder.glob("*"):
            if not old.name.startswith("fuzzed-"):
                old.unlink()
        for name, data in sorted(files.items()):
            pending = name in PENDING.get(target, set())
            destination = FINDINGS / ("%s-%s" % (target, name)) if pending else folder / name
            destination.parent.mkdir(parents=True, exist_ok=True)
            destination.write_bytes(data)


if __name__ == "__main__":
    main()
