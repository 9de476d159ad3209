/*
 * Refuses a name on its length, prefix or bytes first, then on its slash-separated segments.
 */
#include "storage/zip_name.h"

namespace tavi::tm {

bool isSafeZipName(std::string_view name) {
    if (name.empty() || name.size() > 0xFFFF) return false;
    if (name.front() == '/') return false;
    // Refuses C: and any other drive-like prefix, whatever the first byte.
    if (name.size() >= 2 && name[1] == ':') return false;
    // Without the cast, bytes from 0x80 up would be refused wherever char is signed.
    for (char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        // Only a whole segment counts: "a..b" passes, "a/../b" fails.
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace tavi::tm
