#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "documents/project/package.h"
#include "documents/project/project_writer.h"
#include "engine/factory/demo_project.h"
#include "storage/json/json_value.h"
#include "storage/json/json_writer.h"
#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_writer.h"

// Project files that grow with a size: long lists (lanes, tags, records of one name, named values)
// and one long string of each kind a document holds, the demo project around them. The benchmarks
// time their opens; the growth test weighs the work of them.

namespace tavi::tm::growing {

// The demo project as a save writes it, as a document to add members to.
inline JsonValue demoDocument() {
    const std::vector<std::uint8_t> plain = serialiseProjectPackage(buildDemoProject(), SamplePool{});
    std::optional<JsonValue> document = parseDocumentText(plain, "", nullptr);
    return document ? std::move(*document) : JsonValue{};
}

inline std::vector<std::uint8_t> bytesOf(const JsonValue& document) {
    const std::string text = writeJson(document);
    return {text.begin(), text.end()};
}

inline JsonValue& memberOrNew(JsonValue& object, std::string_view key, JsonValue fresh) {
    if (JsonValue* found = findJsonMember(object, key)) return *found;
    return setJsonMember(object, key, std::move(fresh));
}

// ---------------------------------------------------------------------------------------------
// Long lists

// Lanes of the audition whose one point is a pair rather than {at, v}: each point is kept as
// written.
inline std::vector<std::uint8_t> lanesWithKeptPoints(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& audition = memberOrNew(document, "audition", makeJsonObject());
    JsonValue& lanes = memberOrNew(audition, "lanes", makeJsonArray());
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue point = makeJsonArray();
        point.items.push_back(makeJsonNumber(0.0));
        point.items.push_back(makeJsonNumber(0.5));
        JsonValue points = makeJsonArray();
        points.items.push_back(std::move(point));
        JsonValue lane = makeJsonObject();
        setJsonMember(lane, "target", makeJsonStringCopy("lane-" + std::to_string(i)));
        setJsonMember(lane, "points", std::move(points));
        lanes.items.push_back(std::move(lane));
    }
    return bytesOf(document);
}

// The kit's tags, every one a number rather than a text.
inline std::vector<std::uint8_t> numberTags(std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& meta = memberOrNew(document, "meta", makeJsonObject());
    JsonValue tags = makeJsonArray();
    for (std::size_t i = 0; i < count; ++i) tags.items.push_back(makeJsonNumber(static_cast<double>(i)));
    setJsonMember(meta, "tags", std::move(tags));
    return bytesOf(document);
}

// A package of the demo project and `count` records of one name, each with data of its own, as
// a tool that appends to an archive again and again leaves it; with `damaged`, every record's
// checksum is wrong.
inline std::vector<std::uint8_t> packageOfOneName(std::size_t count, bool damaged) {
    static constexpr char kName[] = "notes/same_name";  // as long as each name made below
    auto project = std::make_unique<Project>(buildDemoProject());
    const std::vector<std::uint8_t> document = serialiseProjectPackage(*project, SamplePool{});
    std::vector<ZipEntry> entries = {{"instance.json", document, true}};
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        name = "notes/" + std::string(sizeof kName - 7 - name.size(), '0') + name;
        const std::string text = "note " + std::to_string(i);
        entries.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end()), false});
    }
    std::vector<std::uint8_t> zip = writeZip(entries, nullptr).bytes;
    // Every record but the document's takes the one name, in the directory and its local header.
    std::size_t q = readU32LE(zip.data(), zip.size() - 22 + 16);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint16_t length = readU16LE(zip.data(), q + 28);
        if (i > 0) {
            const std::size_t local = readU32LE(zip.data(), q + 42);
            std::copy(kName, kName + length, zip.begin() + std::ptrdiff_t(q + 46));
            std::copy(kName, kName + length, zip.begin() + std::ptrdiff_t(local + 30));
            if (damaged) zip[q + 16] ^= 1;
        }
        q += 46 + length;
    }
    return zip;
}

// The objects of named values an audition holds: names of voices and of sounds, and the values a
// note sets.
enum class NamedValues { VoiceNames, SoundNames, NoteSets };

// `count` members of one such object, each naming nothing the project has, their keys all of one
// length (so that every look-up compares them whole).
inline std::vector<std::uint8_t> namedValuesOfNothing(NamedValues which, std::size_t count) {
    JsonValue document = demoDocument();
    JsonValue& audition = memberOrNew(document, "audition", makeJsonObject());
    JsonValue* object = nullptr;
    switch (which) {
    case NamedValues::VoiceNames: object = &memberOrNew(audition, "voices", makeJsonObject()); break;
    case NamedValues::SoundNames: object = &memberOrNew(audition, "sounds", makeJsonObject()); break;
    case NamedValues::NoteSets: {
        JsonValue& notes = memberOrNew(audition, "notes", makeJsonArray());
        if (notes.items.empty()) notes.items.push_back(makeJsonObject());
        object = &memberOrNew(notes.items.front(), "set", makeJsonObject());
        break;
    }
    }
    for (std::size_t i = 0; i < count; ++i) {
        JsonValue value = which == NamedValues::NoteSets ? makeJsonNumber(0.5) : makeJsonStringCopy("Later");
        object->members.push_back({"nothing-" + std::to_string(1000000 + i), std::move(value)});
    }
    return bytesOf(document);
}

// ---------------------------------------------------------------------------------------------
// Long strings

// A macro destination's key made of `colons` colons between "nope" and "cutoff": every start of
// it before a colon could be a voice's id.
inline std::string colonKey(std::size_t colons) { return "nope" + std::string(colons, ':') + "cutoff"; }

// A text of `bytes` bytes (at least ten) of that make.
inline std::string longText(std::size_t bytes) { return colonKey(bytes - 10); }

// Where the long string of a document stands.
enum class LongString {
    SampleId,      // a sample's key, with its member of "assets"
    SoundId,       // a sound's key, and the voice that plays it
    VoiceId,       // a voice's key, and a macro destination of it (keyed by it, ":" and the param)
    MacroDestKey,  // a macro destination's key (voice and param naming nothing)
    SoundName,
    SampleName,
    VoiceName,     // the audition's name of a voice
    MacroName,
    KitName,       // the document's "meta" name
    Tag,
    LaneName,      // a lane's target
    KeptKey,       // the key of a member this build does not read, kept for the save
    KeptValue,     // the text of such a member
};

inline JsonValue& stateSection(JsonValue& document, std::string_view section) {
    JsonValue& state = memberOrNew(document, "state", makeJsonObject());
    return memberOrNew(state, section, makeJsonObject());
}

// The demo project with one long string `text` where `where` says; with `repair`, a voice of an
// empty id too, which the open renames (and every reference with it).
inline std::vector<std::uint8_t> documentWithString(LongString where, const std::string& text, bool repair) {
    JsonValue document = demoDocument();
    JsonValue& sounds = stateSection(document, "sounds");
    const std::string firstSound = sounds.members.empty() ? std::string("s") : sounds.members.front().key;
    const auto voiceOf = [&](const std::string& sound) {
        JsonValue voice = makeJsonObject();
        setJsonMember(voice, "order", makeJsonNumber(9));
        setJsonMember(voice, "sound", makeJsonStringCopy(sound));
        return voice;
    };
    const auto destination = [](const std::string& voice, const std::string& param) {
        JsonValue dest = makeJsonObject();
        setJsonMember(dest, "voice", makeJsonStringCopy(voice));
        setJsonMember(dest, "param", makeJsonStringCopy(param));
        setJsonMember(dest, "target", makeJsonNumber(0.5));
        return dest;
    };
    JsonValue& macro = memberOrNew(stateSection(document, "macros"), "macro1", makeJsonObject());
    memberOrNew(macro, "name", makeJsonStringCopy("Macro"));
    JsonValue& dests = memberOrNew(macro, "dests", makeJsonObject());
    if (repair) setJsonMember(stateSection(document, "voices"), "", voiceOf(firstSound));
    switch (where) {
    case LongString::SampleId: {
        JsonValue sample = makeJsonObject();
        setJsonMember(sample, "order", makeJsonNumber(9));
        setJsonMember(sample, "name", makeJsonStringCopy("long"));
        setJsonMember(stateSection(document, "samples"), text, std::move(sample));
        setJsonMember(memberOrNew(document, "assets", makeJsonObject()), text, makeJsonStringCopy("factory:acoustic/none.wav"));
        break;
    }
    case LongString::SoundId: {
        JsonValue sound = makeJsonObject();
        setJsonMember(sound, "name", makeJsonStringCopy("Long"));
        setJsonMember(sound, "machine", makeJsonStringCopy("sample"));
        setJsonMember(sounds, text, std::move(sound));
        setJsonMember(stateSection(document, "voices"), "v-long-sound", voiceOf(text));
        break;
    }
    case LongString::VoiceId:
        setJsonMember(stateSection(document, "voices"), text, voiceOf(firstSound));
        setJsonMember(dests, text + ":flt_cutoff", destination(text, "flt_cutoff"));
        break;
    case LongString::MacroDestKey:
        setJsonMember(dests, text, destination("nope", "cutoff"));
        break;
    case LongString::SoundName:
        setJsonMember(sounds.members.front().value, "name", makeJsonStringCopy(text));
        break;
    case LongString::SampleName: {
        JsonValue sample = makeJsonObject();
        setJsonMember(sample, "order", makeJsonNumber(9));
        setJsonMember(sample, "name", makeJsonStringCopy(text));
        setJsonMember(stateSection(document, "samples"), "smp-named", std::move(sample));
        break;
    }
    case LongString::VoiceName: {
        JsonValue& voices = stateSection(document, "voices");
        const std::string voice = voices.members.empty() ? std::string("v") : voices.members.front().key;
        setJsonMember(memberOrNew(memberOrNew(document, "audition", makeJsonObject()), "voices", makeJsonObject()), voice,
                      makeJsonStringCopy(text));
        break;
    }
    case LongString::KitName:
        setJsonMember(memberOrNew(document, "meta", makeJsonObject()), "name", makeJsonStringCopy(text));
        break;
    case LongString::MacroName:
        setJsonMember(macro, "name", makeJsonStringCopy(text));
        break;
    case LongString::Tag:
        memberOrNew(memberOrNew(document, "meta", makeJsonObject()), "tags", makeJsonArray())
            .items.push_back(makeJsonStringCopy(text));
        break;
    case LongString::LaneName: {
        JsonValue point = makeJsonObject();
        setJsonMember(point, "at", makeJsonNumber(0));
        setJsonMember(point, "v", makeJsonNumber(0.5));
        JsonValue lane = makeJsonObject();
        setJsonMember(lane, "target", makeJsonStringCopy(text));
        setJsonMember(lane, "points", makeJsonArray()).items.push_back(std::move(point));
        memberOrNew(memberOrNew(document, "audition", makeJsonObject()), "lanes", makeJsonArray())
            .items.push_back(std::move(lane));
        break;
    }
    case LongString::KeptKey:
        setJsonMember(document, text, makeJsonNumber(1));
        break;
    case LongString::KeptValue:
        setJsonMember(document, "x-kept", makeJsonStringCopy(text));
        break;
    }
    return bytesOf(document);
}

}  // namespace tavi::tm::growing
