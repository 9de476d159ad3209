/*
 * Collects findings in a caller's list and builds the pointers and summary text that go with them.
 * The severity helpers all pass through addDiagnostic, which moves their strings into the new
 * entry.
 */
#include "storage/diagnostics.h"

#include <utility>

namespace tavi::tm {

void addDiagnostic(Diagnostics* list, Severity severity, std::string code, std::string pointer,
                   std::string message, std::string detail) {
    // This one check covers the three helpers as well.
    if (list == nullptr) return;
    Diagnostic d;
    d.severity = severity;
    d.code = std::move(code);
    d.detail = std::move(detail);
    d.pointer = std::move(pointer);
    d.index = -1;
    d.message = std::move(message);
    list->push_back(std::move(d));
}

void addInfo(Diagnostics* list, std::string code, std::string pointer, std::string message) {
    addDiagnostic(list, Severity::Info, std::move(code), std::move(pointer), std::move(message), {});
}

void addWarning(Diagnostics* list, std::string code, std::string pointer, std::string message) {
    addDiagnostic(list, Severity::Warning, std::move(code), std::move(pointer), std::move(message),
                  {});
}

void addError(Diagnostics* list, std::string code, std::string pointer, std::string message) {
    addDiagnostic(list, Severity::Error, std::move(code), std::move(pointer), std::move(message),
                  {});
}

// Each input character is handled once, so an inserted "~" is not escaped again: "a/b~c" becomes
// "a~1b~0c".
std::string escapeJsonPointer(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// The base must already be escaped, as its slashes are kept: "/a" and "b/c" give "/a/b~1c".
std::string childPointer(std::string_view base, std::string_view key) {
    std::string out;
    out.reserve(base.size() + 1 + key.size());
    out.append(base);
    out += '/';
    out += escapeJsonPointer(key);
    return out;
}

std::string joinDiagnosticMessages(const Diagnostics& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        // Testing the text instead of a position avoids a leading separator; an empty list gives
        // an empty string.
        if (!text.empty()) text += "; ";
        text += d.message;
        if (!d.pointer.empty()) text += " (" + d.pointer + ")";
    }
    return text;
}

}  // namespace tavi::tm
