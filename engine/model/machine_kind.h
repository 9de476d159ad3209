#pragma once

#include <cstdint>

// The engine's namespace sits inside tavi: a global `tm` would collide with
// the C library's `struct tm`, which most standard headers declare.
namespace tavi::tm {

// Which of the four machines makes a sound. Stored as a byte in records and
// files; any value other than 0, 1 and 2 plays the drum machine.
enum class MachineKind : std::uint8_t {
  Sample = 0,
  Va = 1,
  Granular = 2,
  Drum = 3,
};

}  // namespace tavi::tm
