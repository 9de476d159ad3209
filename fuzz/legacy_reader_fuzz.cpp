// The reader of the older format on any text, as a project open reads it (after a byte order
// mark). What it tells points at a member the file has, or at the parent of one it lacks, and no
// member is told twice; a project it reads, written in the older format again, reads back, and
// from the second writing on writes the same text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "documents/legacy/legacy_reader.h"
#include "documents/legacy/legacy_writer.h"
#include "documents/state/project_state.h"
#include "fuzz/fuzz_check.h"
#include "storage/json/json_parser.h"
#include "storage/json/json_value.h"

namespace tavi::tm::fuzz {
namespace {

// The member a JSON pointer names, or null.
const JsonValue* memberAt(const JsonValue& root, const std::string& pointer) {
    const JsonValue* value = &root;
    std::size_t from = 0;
    while (value != nullptr && from < pointer.size()) {
        if (pointer[from] != '/') return nullptr;
        std::size_t to = pointer.find('/', from + 1);
        if (to == std::string::npos) to = pointer.size();
        std::string token;
        for (std::size_t i = from + 1; i < to; ++i) {
            if (pointer[i] == '~' && i + 1 < to && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
                token += pointer[++i] == '0' ? '~' : '/';
            } else {
                token += pointer[i];
            }
        }
        if (value->kind == JsonKind::Object) {
            value = findJsonMember(*value, token);
        } else if (value->kind == JsonKind::Array && !token.empty() && token.size() < 10 &&
                   token.find_first_not_of("0123456789") == std::string::npos) {
            const std::size_t index = std::stoul(token);
            value = index < value->items.size() ? &value->items[index] : nullptr;
        } else {
            value = nullptr;
        }
        from = to;
    }
    return value;
}

const JsonValue* parentAt(const JsonValue& root, const std::string& pointer) {
    const std::size_t slash = pointer.rfind('/');
    return slash == std::string::npos ? nullptr : memberAt(root, pointer.substr(0, slash));
}

void checkPointers(const std::string& text, const Diagnostics& said) {
    JsonValue root;
    std::string message;
    JsonParser parser(text);
    if (!parseJsonDocument(parser, root, message)) return;
    std::map<std::string, const Diagnostic*> told;
    for (const Diagnostic& d : said) {
        // Keys that are not printable text are told as repaired, or cannot be named in a message.
        const bool printable = std::all_of(d.pointer.begin(), d.pointer.end(), [](char c) { return c >= 0x20; });
        if (d.pointer.empty() || !printable) continue;
        require(memberAt(root, d.pointer) != nullptr || parentAt(root, d.pointer) != nullptr,
                "a finding points where the file has nothing", d.pointer + ": " + d.message);
        // The note that a text was not UTF-8 comes before whatever else is told of it.
        if (d.severity != Severity::Warning || d.code == "not-utf8") continue;
        const auto [earlier, fresh] = told.emplace(d.pointer, &d);
        require(fresh, "a member is told twice",
                d.pointer + ": " + earlier->second->message + " / " + d.message);
    }
}

void check(const std::string& text) {
    // As a project open reads the text: the document, then its part brought into range.
    JsonValue root;
    std::string error;
    JsonParser parser(text);
    if (!parseJsonDocument(parser, root, error)) return;
    std::unique_ptr<Project> project = makeProjectRecord();
    Diagnostics said;
    const bool ok = readLegacyDocument(root, *project, &error, &said);
    if (ok) bringLegacyPartIntoRange(project->part, root, &said);
    checkPointers(text, said);
    if (!ok) return;
    // The writer may leave out what the reader kept but said no save keeps; what it wrote once
    // reads back as it was written.
    std::string written = writeLegacyProject(*project);
    for (int round = 0; round < 2; ++round) {
        std::unique_ptr<Project> again = makeProjectRecord();
        require(readLegacyProject(written, *again, &error),
                "a project written in the older format does not read back", error);
        std::string rewritten = writeLegacyProject(*again);
        require(round == 0 || rewritten == written, "a project written in the older format reads back otherwise");
        written = std::move(rewritten);
    }
}

}  // namespace
}  // namespace tavi::tm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    tavi::tm::fuzz::check(text);
    return 0;
}
