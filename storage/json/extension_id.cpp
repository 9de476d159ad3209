/*
 * Converts extension ids between their "name/version" text and ExtensionId, and builds the array
 * that puts readable ids first and unreadable entries after them.
 */
#include "storage/json/extension_id.h"

#include <charconv>

namespace tavi::tm {

std::optional<ExtensionId> parseExtensionId(std::string_view text) {
    const std::size_t slash = text.find('/');
    // The first slash splits, so "a/b/2" fails later: its version part is "b/2".
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == text.size())
        return std::nullopt;
    const std::string_view version = text.substr(slash + 1);
    std::int32_t number = 0;
    const auto result = std::from_chars(version.data(), version.data() + version.size(), number, 10);
    // The whole rest must be digits: "a.b/3" reads, "a.b/3x" stops early and "a.b/0" is below 1.
    if (result.ec != std::errc() || result.ptr != version.data() + version.size() || number < 1)
        return std::nullopt;
    return ExtensionId{std::string(text.substr(0, slash)), number};
}

std::string formatExtensionId(const ExtensionId& id) {
    return id.name + '/' + std::to_string(id.version);
}

JsonValue writeExtensionIds(const std::vector<ExtensionId>& ids,
                            const std::vector<JsonValue>& unreadable) {
    JsonValue list = makeJsonArray();
    list.items.reserve(ids.size() + unreadable.size());
    for (const ExtensionId& id : ids) list.items.push_back(makeJsonString(formatExtensionId(id)));
    for (const JsonValue& entry : unreadable) list.items.push_back(entry);
    return list;
}

}  // namespace tavi::tm
