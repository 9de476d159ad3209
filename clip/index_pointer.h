#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavi::tm {

/// Returns the JSON pointer of an array element: the array's pointer, "/" and the index.
std::string indexPointer(std::string_view pointer, std::size_t index);

}  // namespace tavi::tm
