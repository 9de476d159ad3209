#pragma once

// Archives of many records, for the tests and benchmarks of what a read costs: many small entries
// (a folder of notes added to a package), many records of one name (copies of one document), and
// many records that all name the one entry's place. What a read holds and the bytes it checks must
// follow the file and what it unpacks to, whatever the number of records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/zip/zip_bytes.h"
#include "storage/zip/zip_writer.h"

namespace tavi::tm::test::many_records {

using Bytes = std::vector<std::uint8_t>;

/// `index` in decimal, padded with zeros to `width` digits.
inline std::string padded(std::size_t index, std::size_t width) {
    std::string digits = std::to_string(index);
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

/// A document of about `bytes` bytes, of lines much alike, as a small project's text is.
inline Bytes smallDocument(std::size_t bytes) {
    std::string text;
    for (int i = 0; text.size() < bytes; ++i) text += "\"voice " + std::to_string(i) + "\": {\"decay\": 0.25},\n";
    return Bytes(text.begin(), text.end());
}

/// `data` as a deflated entry of that name stores it, deflated once here, so that an archive of
/// many copies costs one deflate to make.
inline ZipStoredEntry deflatedEntry(const std::string& name, const Bytes& data) {
    const Bytes zip = writeZip({{"~", data, true}}, nullptr).bytes;
    const std::size_t begin = 30 + 1;
    return {name, readU16LE(zip.data(), 8), readU32LE(zip.data(), 14), readU32LE(zip.data(), 22),
            Bytes(zip.begin() + std::ptrdiff_t(begin), zip.begin() + std::ptrdiff_t(begin + readU32LE(zip.data(), 18)))};
}

/// An archive of `first`, then `count` notes of 26 bytes each, named "notes/00000.txt" on: deflated
/// when `deflate` (each note repeats itself enough for its stream to be shorter), else stored.
inline Bytes withNotes(const std::vector<ZipEntry>& first, std::size_t count, bool deflate) {
    static constexpr char kNote[] = "a note: la la la la la la.";
    const Bytes note(kNote, kNote + sizeof kNote - 1);
    std::vector<ZipEntry> entries = first;
    std::vector<ZipStoredEntry> notes;
    if (deflate) {
        const ZipStoredEntry deflated = deflatedEntry("", note);
        notes.assign(count, deflated);
        for (std::size_t i = 0; i < count; ++i) notes[i].name = "notes/" + padded(i, 5) + ".txt";
    } else {
        for (std::size_t i = 0; i < count; ++i) entries.push_back({"notes/" + padded(i, 5) + ".txt", note, false});
    }
    return writeZip(entries, notes, nullptr).bytes;
}

/// `count` copies of `document` (deflated), all named `name`, in the directory and in their local
/// headers, as a tool that appends one file again and again leaves them.
inline Bytes copiesOfOneName(const std::string& name, const Bytes& document, std::size_t count) {
    std::vector<ZipStoredEntry> copies(count, deflatedEntry("", document));
    // Names of the same length as `name`, so that each is renamed in place once written.
    for (std::size_t i = 0; i < count; ++i) copies[i].name = "~" + padded(i, name.size() - 1);
    Bytes zip = writeZip({}, copies, nullptr).bytes;
    std::size_t q = readU32LE(zip.data(), zip.size() - 22 + 16);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t local = readU32LE(zip.data(), q + 42);
        std::copy(name.begin(), name.end(), zip.begin() + std::ptrdiff_t(q + 46));
        std::copy(name.begin(), name.end(), zip.begin() + std::ptrdiff_t(local + 30));
        q += 46 + name.size();
    }
    return zip;
}

/// How each record that names the one entry's place differs from the entry's own record.
struct RecordEdit {
    std::uint32_t compressedSizeOver = 0;  ///< added to its stored size
    bool wrongChecksum = false;
};

/// The one entry of `single` (an archive of our writer's) named by `count` records, each named by
/// its entry's name with its last characters made the record's index, and edited as `edit` says.
inline Bytes recordsNamingOnePlace(const Bytes& single, std::size_t count, RecordEdit edit) {
    const std::size_t end = single.size() - 22;
    const std::size_t directory = readU32LE(single.data(), end + 16);
    const Bytes record(single.begin() + std::ptrdiff_t(directory), single.begin() + std::ptrdiff_t(end));
    const std::size_t width = std::to_string(count - 1).size();
    Bytes out(single.begin(), single.begin() + std::ptrdiff_t(directory));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = out.size();
        out.insert(out.end(), record.begin(), record.end());
        const std::string index = padded(i, width);
        std::copy(index.begin(), index.end(), out.end() - std::ptrdiff_t(index.size()));
        const std::uint32_t compressed = readU32LE(out.data(), at + 20) + edit.compressedSizeOver;
        for (int b = 0; b < 4; ++b) out[at + 20 + std::size_t(b)] = std::uint8_t(compressed >> (8 * b));
        if (edit.wrongChecksum) out[at + 16] ^= 1;
    }
    const std::size_t size = record.size() * count;
    out.insert(out.end(), single.begin() + std::ptrdiff_t(end), single.end());
    for (const std::size_t at : {out.size() - 14, out.size() - 12}) {  // entries on this disk, in all
        out[at] = std::uint8_t(count);
        out[at + 1] = std::uint8_t(count >> 8);
    }
    for (int b = 0; b < 4; ++b) out[out.size() - 10 + std::size_t(b)] = std::uint8_t(size >> (8 * b));
    return out;
}

}  // namespace tavi::tm::test::many_records
