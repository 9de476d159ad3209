#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "storage/diagnostics.h"
#include "storage/key_hash.h"

namespace tavi::tm {

/// Ids of one section as they were and as they are now; hashed rather than ordered, since a
/// section may rename a hundred thousand ids and nothing reads the renames in order.
using IdRenames = std::unordered_map<std::string, std::string, KeyHasher, std::equal_to<>>;

/// The ids of an opened document that took fresh ones because their records could not hold them
/// (too long, holding a NUL, empty), by section: each fresh id with the key the file gives that
/// member (its bytes that are not UTF-8 read as U+FFFD, as every word shows them). Keys that
/// read the same once so repaired have no text of their own in a word; the one told apart keeps
/// its fresh id in words, as the word that tells it apart says.
struct FileKeys {
    IdRenames samples;
    IdRenames sounds;
    IdRenames voices;

    bool empty() const { return samples.empty() && sounds.empty() && voices.empty(); }
};

/// The key with the id it names, whole or before a ":" (a macro destination's key, voice:param),
/// replaced by that id's entry of `ids`: the longest id first, since ids may hold ":" themselves
/// (and may be empty). Nothing when it names none. Its cost grows with the key's length alone,
/// however many ":" it holds.
std::optional<std::string> renameIdBeforeParam(std::string_view key, const IdRenames& ids);

/// The open reads and mends the document under its fresh ids; the user reads the words against
/// the file. Makes every pointer of `words` that passes a renamed member name it by the file's
/// key instead: a sample's, sound's or voice's own member, its member of "assets" (escaped, or as
/// the slot's words spell it, whole and unescaped), the audition's names and step grid of a
/// voice, and a macro destination keyed by a voice, whole or before a ":". Nothing else changes.
void pointAtFileKeys(std::span<Diagnostic> words, const FileKeys& keys);

/// One pointer so made to name the file's keys.
std::string pointAtFileKeys(std::string pointer, const FileKeys& keys);

}  // namespace tavi::tm
