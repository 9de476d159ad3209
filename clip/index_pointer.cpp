/*
 * Builds an element's pointer; decimal digits never need JSON pointer escaping.
 */
#include "clip/index_pointer.h"

namespace tavi::tm {

std::string indexPointer(std::string_view pointer, std::size_t index) {
    std::string out(pointer);
    out += '/';
    out += std::to_string(index);
    return out;
}

}  // namespace tavi::tm
