/*
 * Parses the text form of a sample reference by its prefix, which is case-sensitive, and keeps
 * only what follows it. Malformed text gives an empty optional; whether the sample exists is not
 * checked here.
 */
#include "storage/asset_ref.h"

namespace tavi::tm {

namespace {

constexpr std::string_view kFactoryPrefix = "factory:";
constexpr std::string_view kAssetPrefix = "asset:";
constexpr std::size_t kDigestHexLength = 64;

// Upper-case digits are refused, so a digest has just one accepted spelling and references can be
// compared as plain text.
bool isLowerHexDigest(std::string_view s) {
    if (s.size() != kDigestHexLength) return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

std::optional<AssetRef> parseAssetRef(std::string_view text) {
    if (text.starts_with(kFactoryPrefix)) {
        const std::string_view name = text.substr(kFactoryPrefix.size());
        if (name.empty()) return std::nullopt;
        return AssetRef{AssetRef::Kind::Factory, std::string(name)};
    }
    if (text.starts_with(kAssetPrefix)) {
        const std::string_view digest = text.substr(kAssetPrefix.size());
        if (!isLowerHexDigest(digest)) return std::nullopt;
        return AssetRef{AssetRef::Kind::Asset, std::string(digest)};
    }
    return std::nullopt;
}

}  // namespace tavi::tm
