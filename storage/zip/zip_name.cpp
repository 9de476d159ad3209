#include "storage/zip/zip_name.h"

#include <algorithm>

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
