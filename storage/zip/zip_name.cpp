#include "storage/zip/zip_name.h"

#include <algorithm>

#include "storage/zip/zip_bytes.h"

namespace tavi::tm {

bool isSafeZipName(std::string_view name) {
    if (name.empty() || name.size() > 0xFFFF) return false;
    if (name.front() == '/') return false;
    // Refuses C: and any other drive-like prefix, whatever the first byte.
    if (name.size() >= 2 && name[1] == ':') return false;
    for (char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

ZipNameAsRead zipNameAsRead(std::string_view stored) {
    ZipNameAsRead read;
    std::string name(stored);
    if (name.find('\\') != std::string::npos) {
        std::replace(name.begin(), name.end(), '\\', '/');
        read.backslashes = true;
    }
    std::size_t top = 0;
    while (name.compare(top, 2, "./") == 0) top += 2;
    // "./" alone names the top itself, a folder: nothing is left to read it by.
    if (top > 0 && top < name.size()) {
        name.erase(0, top);
        read.fromTop = true;
    }
    if (!read.backslashes && !read.fromTop) return read;
    // ".//x" would leave the archive once its "./" is dropped, as "..\\x" does once its backslash
    // is read: read as stored, and refused.
    if (!isSafeZipName(name)) return {};
    read.name = std::move(name);
    return read;
}

void warnOfNameAsRead(Diagnostics* diagnostics, std::string_view stored, const ZipNameAsRead& asRead) {
    if (asRead.backslashes)
        addWarning(diagnostics, "zip-name-separator", "/" + std::string(stored),
                   "The name separates its folders with backslashes, as some Windows tools write; read with slashes");
    if (asRead.fromTop)
        addWarning(diagnostics, "zip-name-top", "/" + std::string(stored),
                   "The name begins with ./, as some tools write; read from the archive's top");
}

// A kept header that spells the name otherwise than it is read (backslashes, a leading "./") is
// given the name it is read by, which its directory record carries: readers that compare the two
// refuse an entry whose names differ. Its data starts as far after the name as before, so it reads,
// or fails, as it did. A header whose name is another name altogether is damaged, and kept so.
void nameTheKeptHeader(std::vector<std::uint8_t>& kept, const std::string& name) {
    if (kept.size() < kZipLocalHeaderSize || readU32LE(kept.data(), 0) != zip_signature::LocalHeader) return;
    const std::size_t length = readU16LE(kept.data(), 26);
    if (kZipLocalHeaderSize + length > kept.size()) return;
    const std::string_view stored(reinterpret_cast<const char*>(kept.data()) + kZipLocalHeaderSize, length);
    if (stored == name || zipNameAsRead(stored).name != name) return;
    std::vector<std::uint8_t> renamed(kept.begin(), kept.begin() + kZipLocalHeaderSize - 4);
    appendU16LE(renamed, std::uint16_t(name.size()));
    renamed.insert(renamed.end(), kept.begin() + 28, kept.begin() + kZipLocalHeaderSize);
    renamed.insert(renamed.end(), name.begin(), name.end());
    renamed.insert(renamed.end(), kept.begin() + std::ptrdiff_t(kZipLocalHeaderSize + length), kept.end());
    kept = std::move(renamed);
}

bool isUtf8ZipName(std::string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const auto lead = static_cast<unsigned char>(name[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The length of the sequence, and the range its second byte must fall in so that the code
        // point is neither overlong, a surrogate nor past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (name.size() - at < length) return false;
        for (std::size_t i = 1; i < length; ++i) {
            const auto c = static_cast<unsigned char>(name[at + i]);
            if (i == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace tavi::tm
