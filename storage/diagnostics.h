#pragma once

// storage: what goes to and comes from disk below any document, in three folders
// over the files here: json (JSON values, their reader and writer), deflate (the
// DEFLATE codec) and zip (the archive, over deflate); json and deflate use only
// the files here, zip uses deflate too. Here: diagnostics, file access, key
// hashes and positions (which the JSON reader and the zip reader and writer
// share), SHA-256, seeds written as hex, asset references. These use nothing
// else of storage/.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The C library declares a global `struct tm`, which no global namespace may share a name with;
// nested in tavi, `tm::` still reads the same from inside tavi and its sub-namespaces.
namespace tavi::tm {

/// How bad a finding is; stored as a 32-bit value.
enum class Severity : std::int32_t {
    Info = 0,     ///< a default was filled in; everything else reads normally
    Warning = 1,  ///< a member or entry was unusable; it stays as written or is ignored
    Error = 2,    ///< the input, or an entry of it, cannot be used at all
};

/// One finding of a reader or writer, naming the member it concerns by a JSON pointer.
struct Diagnostic {
    Severity severity = Severity::Info;
    std::string code;     ///< short kebab-case code, fixed per kind of finding
    std::string detail;   ///< empty in everything this program produces
    std::string pointer;  ///< JSON pointer of the member; empty for the input as a whole
    std::int32_t index = -1;
    std::string message;  ///< one sentence for the user, without a final full stop
};

/// The findings of one operation, in the order they were found. Readers and writers take the
/// list by pointer; the add functions below ignore a null list, for callers that want no report.
using Diagnostics = std::vector<Diagnostic>;

/// Appends a diagnostic with the given fields and index -1.
void addDiagnostic(Diagnostics* list, Severity severity, std::string code, std::string pointer,
                   std::string message, std::string detail);

/// Appends an Info diagnostic with an empty detail.
void addInfo(Diagnostics* list, std::string code, std::string pointer, std::string message);

/// Appends a Warning diagnostic with an empty detail.
void addWarning(Diagnostics* list, std::string code, std::string pointer, std::string message);

/// Appends an Error diagnostic with an empty detail.
void addError(Diagnostics* list, std::string code, std::string pointer, std::string message);

/// Returns the key as one JSON pointer reference token ("~" -> "~0", "/" -> "~1").
std::string escapeJsonPointer(std::string_view key);

/// Returns base + "/" + the escaped key.
std::string childPointer(std::string_view base, std::string_view key);

/// The messages joined by "; ", each followed by its pointer in parentheses when it has one.
std::string joinDiagnosticMessages(const Diagnostics& diagnostics);

}  // namespace tavi::tm
