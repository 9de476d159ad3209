#include "documents/told/file_keys.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "clip/audition_writer.h"
#include "documents/state/json_pointer.h"

namespace tavi::tm {
namespace {

constexpr std::string_view kAssetsPointer = "/assets/";

// The pointer's tokens as it spells them, escapes and all.
std::vector<std::string_view> spelledTokens(std::string_view pointer) {
    std::vector<std::string_view> tokens;
    if (pointer.empty() || pointer.front() != '/') return tokens;
    for (std::size_t at = 1;;) {
        const std::size_t end = pointer.find('/', at);
        tokens.push_back(pointer.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return tokens;
        at = end + 1;
    }
}

const std::string* fileKeyOf(const IdRenames& section, std::string_view id) {
    const auto found = section.find(id);
    return found != section.end() ? &found->second : nullptr;
}

// Where a pointer names an id: the token that holds it, and how.
struct IdToken {
    std::size_t index;
    const IdRenames* section;
    bool beforeParam;  // a macro destination's key, voice:param
};

std::optional<IdToken> idToken(const std::vector<std::string_view>& tokens, const FileKeys& keys) {
    static const std::string kStepsToken = escapeJsonPointer(stepsExtensionId());
    const auto is = [&](std::size_t i, std::string_view text) { return i < tokens.size() && tokens[i] == text; };
    std::optional<IdToken> token;
    if (is(0, "state") && is(1, "samples")) token = IdToken{2, &keys.samples, false};
    else if (is(0, "state") && is(1, "sounds")) token = IdToken{2, &keys.sounds, false};
    else if (is(0, "state") && is(1, "voices")) token = IdToken{2, &keys.voices, false};
    else if (is(0, "state") && is(1, "macros") && is(3, "dests")) token = IdToken{4, &keys.voices, true};
    else if (is(0, "audition") && is(1, "voices")) token = IdToken{2, &keys.voices, false};
    else if (is(0, "audition") && is(1, "ext") && is(2, kStepsToken) && is(3, "voices"))
        token = IdToken{4, &keys.voices, false};
    else if (is(0, "assets")) token = IdToken{1, &keys.samples, false};
    if (token && token->index >= tokens.size()) return std::nullopt;
    return token;
}

// The pointer naming the file's keys, or nothing when it passes no renamed member.
std::optional<std::string> filePointer(std::string_view pointer, const FileKeys& keys) {
    // A slot's words name its member of "assets" by the id as it stands, unescaped.
    if (pointer.starts_with(kAssetsPointer)) {
        if (const std::string* key = fileKeyOf(keys.samples, pointer.substr(kAssetsPointer.size())))
            return std::string(kAssetsPointer) + *key;
    }
    const std::vector<std::string_view> tokens = spelledTokens(pointer);
    const std::optional<IdToken> at = idToken(tokens, keys);
    if (!at) return std::nullopt;
    const std::string id = pointerKeys("/" + std::string(tokens[at->index])).front();
    std::optional<std::string> key;
    if (at->beforeParam) key = renameIdBeforeParam(id, *at->section);
    else if (const std::string* whole = fileKeyOf(*at->section, id)) key = *whole;
    if (!key) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        out += '/';
        out += i == at->index ? escapeJsonPointer(*key) : std::string(tokens[i]);
    }
    return out;
}

}  // namespace

std::optional<std::string> renameIdBeforeParam(std::string_view key, const IdRenames& ids) {
    if (ids.empty()) return std::nullopt;
    // The starts the key may name an id by end at each ":" and at the key's end; their hashes
    // come from one pass over the key, shortest first (hashing each start alone would read the
    // key once for each ":" it holds), and are looked up longest first.
    std::vector<std::uint64_t> hashes;
    hashes.reserve(static_cast<std::size_t>(std::count(key.begin(), key.end(), ':')) + 1);
    PrefixHashes prefixes(key);
    for (std::size_t colon = key.find(':'); colon != std::string_view::npos; colon = key.find(':', colon + 1))
        hashes.push_back(prefixes.upTo(colon));
    hashes.push_back(prefixes.upTo(key.size()));
    std::size_t end = key.size();
    for (auto hash = hashes.rbegin(); hash != hashes.rend(); ++hash) {
        const auto found = ids.find(HashedKey{key.substr(0, end), *hash});
        if (found != ids.end()) return found->second + std::string(key.substr(end));
        if (end > 0) end = key.rfind(':', end - 1);
    }
    return std::nullopt;
}

std::string pointAtFileKeys(std::string pointer, const FileKeys& keys) {
    if (std::optional<std::string> file = filePointer(pointer, keys)) return std::move(*file);
    return pointer;
}

void pointAtFileKeys(std::span<Diagnostic> words, const FileKeys& keys) {
    if (keys.empty()) return;
    for (Diagnostic& word : words)
        if (std::optional<std::string> pointer = filePointer(word.pointer, keys)) word.pointer = std::move(*pointer);
}

}  // namespace tavi::tm
