#pragma once

#include <cstdint>

namespace tavi::tm {

/// What a written state document is for: a whole project, or a kit file of the kit library.
/// It decides whether the project block is written and when the audition is.
enum class StateKind : std::uint8_t {
    Project = 0,
    Kit = 1,
};

}  // namespace tavi::tm
