#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavi::tm {

/// Packs codes into bytes least significant bit first, the order DEFLATE streams use.
class BitWriter {
public:
    /// Places the n low bits of value above the bits already buffered (n at most 24).
    void put(std::uint32_t value, int n) {
        buffer_ |= (value & ((std::uint32_t(1) << n) - 1)) << count_;
        count_ += n;
        while (count_ >= 8) {
            bytes_.push_back(std::uint8_t(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }

    /// Writes a partial last byte (its high bits zero) and hands over the bytes.
    std::vector<std::uint8_t> finish() {
        if (count_ > 0) bytes_.push_back(std::uint8_t(buffer_));
        buffer_ = 0;
        count_ = 0;
        return std::move(bytes_);
    }

    /// Reserves room for the expected output.
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t buffer_ = 0;
    int count_ = 0;
};

}  // namespace tavi::tm
