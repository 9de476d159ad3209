#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavi::tm {

/// Where a sample's audio comes from: a factory sample the program carries ("factory:" and
/// its name) or a user file stored in the package ("asset:" and the SHA-256 of its data).
struct AssetRef {
    enum class Kind : std::int32_t {
        Factory = 0,
        Asset = 1,
    };
    Kind kind = Kind::Factory;
    std::string name;  ///< factory sample name, or 64 lower-case hex digits
};

/// Reads "factory:<name>" (name not empty) or "asset:<64 lower-case hex digits>".
std::optional<AssetRef> parseAssetRef(std::string_view text);

}  // namespace tavi::tm
