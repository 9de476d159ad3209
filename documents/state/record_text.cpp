#include "documents/state/record_text.h"

#include <cstring>

#include "engine/samples/utf8_prefix.h"

namespace tavi::tm {

void copyToField(char* field, std::size_t width, std::string_view text) {
    if (field == nullptr || width == 0) return;
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    // A cut through a multi-byte character would leave bytes that are no UTF-8 and would be
    // written to files as they stand; the whole character goes instead.
    const std::size_t length = utf8PrefixLength(text, width - 1);
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

}  // namespace tavi::tm
