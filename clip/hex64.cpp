/*
 * Fills sixteen zeros from the right, one nibble per step, so leading zeros stay.
 */
#include "clip/hex64.h"

namespace tavi::tm {

std::string hex64(std::uint64_t value) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (std::size_t i = out.size(); i-- > 0; value >>= 4) out[i] = kDigits[value & 0xf];
    return out;
}

}  // namespace tavi::tm
