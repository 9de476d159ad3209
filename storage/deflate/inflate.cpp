#include "storage/deflate/inflate.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "storage/deflate/deflate_tables.h"
#include "storage/deflate/inflate_table.h"

namespace tavi::tm {
namespace {

namespace dt = deflate_tables;

// Root widths of the look-up tables: wide enough that nearly every code resolves in one step,
// small enough to rebuild cheaply for each dynamic block.
constexpr int kLiteralRootBits = 10;
constexpr int kDistanceRootBits = 8;
constexpr int kCodeLengthRootBits = 7;
constexpr int kMaxLiteralCodes = 286;
constexpr int kMaxDistanceCodes = 30;
constexpr int kCodeLengthCodes = 19;
// Room for the output is reserved at a guess from the input size (never more than expected) and
// doubles as real data arrives, so a hostile expected size never claims memory the stream does not
// fill. Once a reservation would pass an eighth of the expected size, the expected size itself is
// reserved instead: the buffer it replaces is then at most an eighth, so one entry never holds
// much more than its own size, where doubling to the end could hold nearly twice it. Past the
// expected size, room doubles up to the declared bound. The vector grows within that room a chunk
// at a time, so that the zeroing that comes with growing a vector touches bytes just before they
// are written, while they are still in cache; the chunks start small and double, so a stream that
// gives a few bytes more than expected zeroes a few kilobytes, not a whole chunk. Once the decode
// ends, room left over beyond twice the output and a few bytes is given back, so many small
// outputs never hold a reservation each.
constexpr std::size_t kMinInitialOutput = 64 * 1024;
constexpr std::size_t kInitialExpansion = 4;
constexpr std::size_t kFirstOutputChunk = 4 * 1024;
constexpr std::size_t kOutputChunk = 256 * 1024;
constexpr std::uint64_t kWholeReservationShare = 8;  // reserve all once past 1/8 of the expected size
constexpr std::size_t kKeptSlack = 64;               // room kept past twice the output

constexpr const char* kEndsEarly = "stream ends early";
constexpr const char* kBadBlockType = "invalid block type";
constexpr const char* kStoredComplement = "stored block length does not match its complement";
constexpr const char* kMoreThanDeclared = "more data than declared";
constexpr const char* kBadLiteralCode = "invalid literal/length code";
constexpr const char* kBadLengthSymbol = "invalid length symbol";
constexpr const char* kBadDistanceCode = "invalid distance code";
constexpr const char* kBeforeStart = "distance reaches before the start";
constexpr const char* kTooManyCodes = "too many length or distance codes";
constexpr const char* kIncompleteCodeLengths = "incomplete code-length code";
constexpr const char* kBadCodeLengthCode = "invalid code-length code";
constexpr const char* kRepeatFirst = "repeat with no previous length";
constexpr const char* kTooManyLengths = "too many lengths";
constexpr const char* kNoEndOfBlock = "no end-of-block code";
constexpr const char* kBadLiteralLengths = "invalid literal/length code lengths";
constexpr const char* kBadDistanceLengths = "invalid distance code lengths";

struct FixedTables {
    InflateTable literal;
    InflateTable distance;
    FixedTables() {
        std::uint8_t lengths[dt::kFixedLiteralCodes];
        for (int s = 0; s < dt::kFixedLiteralCodes; ++s) lengths[s] = std::uint8_t(dt::fixedLiteralLength(s));
        literal.build(lengths, dt::kFixedLiteralCodes, InflateAlphabet::LiteralLength, kLiteralRootBits);
        std::fill(lengths, lengths + dt::kFixedDistanceCodes, std::uint8_t(dt::kFixedDistanceLength));
        distance.build(lengths, dt::kFixedDistanceCodes, InflateAlphabet::Distance, kDistanceRootBits);
    }
};

const FixedTables& fixedTables() {
    static const FixedTables tables;
    return tables;
}

inline std::uint64_t loadLE64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

// An incomplete code is usable only when it is one code of length 1 (a block with one symbol).
bool acceptable(int built, const InflateTable& table, int count) {
    return built == 0 || (built > 0 && count == table.counts()[0] + table.counts()[1]);
}

/// Reads the input least significant bit first, as DEFLATE packs it.
struct BitReader {
    const std::uint8_t* in;
    std::size_t len;
    std::size_t pos = 0;
    std::uint64_t buf = 0;
    unsigned cnt = 0;
    bool exhausted = false;  ///< set once a read found the input at its end

    // Tops the buffer up to at least 57 bits, or with every remaining byte near the end. Bits above
    // the count are always the next input bytes or zero, so peeking past the count is harmless.
    void refill() {
        if (len - pos >= 8) {
            buf |= loadLE64(in + pos) << cnt;
            pos += (63 - cnt) >> 3;
            cnt |= 56;
        } else {
            while (cnt <= 56 && pos < len) {
                buf |= std::uint64_t(in[pos++]) << cnt;
                cnt += 8;
            }
        }
    }

    void consume(unsigned n) {
        buf >>= n;
        cnt -= n;
    }

    // A fixed-width field; when the input ends first, the exhausted flag is set and it reads as 0.
    std::uint32_t take(unsigned n) {
        if (cnt < n) {
            refill();
            if (cnt < n) {
                exhausted = true;
                return 0;
            }
        }
        const std::uint32_t v = std::uint32_t(buf & ((std::uint64_t(1) << n) - 1));
        consume(n);
        return v;
    }

    // The slot of the next code, or nullptr when the input ends inside it. A bad code comes back as
    // an Invalid slot only once the longest code length is available, as a walk bit by bit would.
    const InflateEntry* decode(const InflateTable& table) {
        if (cnt < dt::kMaxCodeBits) refill();
        const InflateEntry& e = table.lookup(buf);
        if (e.bits > cnt) {
            exhausted = true;
            return nullptr;
        }
        return &e;
    }

    // The block starts at the next whole byte: drop the partial byte and hand back whole bytes
    // the buffer had read ahead.
    void alignToByte() {
        pos -= cnt / 8;
        buf = 0;
        cnt = 0;
    }
};

// Copies may overlap themselves (a distance shorter than the length repeats a pattern).
inline void copyMatch(std::uint8_t* to, std::size_t dist, std::size_t length, std::size_t room) {
    const std::uint8_t* from = to - dist;
    if (dist >= 8 && room >= length + 8) {
        // Whole words overshoot by up to seven bytes, which the room check keeps inside the buffer.
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(to + i, from + i, 8);
    } else if (dist == 1) {
        std::memset(to, *from, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
}

/// One decode: the bit reader over the input and an output bounded by the declared size.
class Inflater {
public:
    Inflater(const std::uint8_t* input, std::size_t length, std::uint64_t declared, std::uint64_t expected,
             std::vector<std::uint8_t>& out)
        : bits_{input, length}, out_(out), start_(out.size()), declared_(declared),
          expected_(std::min(declared, expected)) {
        const std::uint64_t guess = std::max<std::uint64_t>(kMinInitialOutput, std::uint64_t(length) * kInitialExpansion);
        reserveOutput(std::min(guess, expected_));
        dst_ = out_.data() + start_;
    }

    /// Decodes every block; nullptr on success, else the reason.
    const char* run() {
        for (;;) {
            const std::uint32_t final = bits_.take(1);
            const std::uint32_t type = bits_.take(2);
            if (bits_.exhausted) return kEndsEarly;
            const char* failure = nullptr;
            switch (type) {
                case 0: failure = storedBlock(); break;
                case 1: failure = codedBlock(fixedTables().literal, fixedTables().distance); break;
                case 2: failure = dynamicBlock(); break;
                default: failure = kBadBlockType; break;
            }
            if (failure) return failure;
            if (final) return nullptr;
        }
    }

    /// The input bytes read so far: whole bytes the buffer read ahead are not, a partly read one is.
    std::size_t inputUsed() const { return bits_.pos - bits_.cnt / 8; }
    std::uint64_t produced() const { return produced_; }

    /// Trims the output to what was produced, or back to where it began after a failure, and gives
    /// back room it holds beyond twice that and a few bytes.
    void finish(bool ok) {
        out_.resize(start_ + (ok ? produced_ : 0));
        if (out_.capacity() > 2 * out_.size() + kKeptSlack) out_.shrink_to_fit();
    }

private:
    // Reserves room for `bytes` of output (never more than declared, and all that is expected once
    // `bytes` passes an eighth of it).
    void reserveOutput(std::uint64_t bytes) {
        if (bytes > expected_ / kWholeReservationShare && bytes < expected_) bytes = expected_;
        out_.reserve(start_ + std::size_t(std::min(declared_, bytes)));
    }

    // Makes room for at least `need` bytes of output; false when that is more than declared. The
    // room already reserved is filled before more is asked for.
    bool grow(std::size_t need) {
        if (need > declared_) return false;
        const std::size_t chunk = std::clamp(cap_, kFirstOutputChunk, kOutputChunk);
        std::size_t next = std::size_t(std::min<std::uint64_t>(declared_, std::max(need, cap_ + chunk)));
        const std::size_t reserved = out_.capacity() - start_;
        if (need <= reserved)
            next = std::min(next, reserved);
        else
            reserveOutput(std::max(next, 2 * reserved));
        out_.resize(start_ + next);
        dst_ = out_.data() + start_;
        cap_ = next;
        return true;
    }

    const char* storedBlock() {
        bits_.alignToByte();
        const std::uint8_t* in = bits_.in;
        std::size_t& pos = bits_.pos;
        if (bits_.len - pos < 4) return kEndsEarly;
        const std::uint32_t len = in[pos] | std::uint32_t(in[pos + 1]) << 8;
        const std::uint32_t nlen = in[pos + 2] | std::uint32_t(in[pos + 3]) << 8;
        pos += 4;
        if (len != (~nlen & 0xFFFFu)) return kStoredComplement;
        if (bits_.len - pos < len) return kEndsEarly;
        if (len > cap_ - produced_ && !grow(produced_ + len)) return kMoreThanDeclared;
        if (len > 0) std::memcpy(dst_ + produced_, in + pos, len);
        produced_ += len;
        pos += len;
        return nullptr;
    }

    const char* dynamicBlock() {
        const int nlit = int(bits_.take(5)) + 257;
        const int ndist = int(bits_.take(5)) + 1;
        const int nclen = int(bits_.take(4)) + 4;
        if (bits_.exhausted) return kEndsEarly;
        if (nlit > kMaxLiteralCodes || ndist > kMaxDistanceCodes) return kTooManyCodes;

        std::uint8_t lengths[kMaxLiteralCodes + kMaxDistanceCodes] = {};
        for (int i = 0; i < nclen; ++i) lengths[dt::kCodeLengthOrder[i]] = std::uint8_t(bits_.take(3));
        if (bits_.exhausted) return kEndsEarly;
        if (codeLengths_.build(lengths, kCodeLengthCodes, InflateAlphabet::CodeLengths, kCodeLengthRootBits) != 0)
            return kIncompleteCodeLengths;

        const int total = nlit + ndist;
        std::fill(lengths, lengths + kCodeLengthCodes, std::uint8_t(0));
        for (int index = 0; index < total;) {
            const InflateEntry* e = bits_.decode(codeLengths_);
            if (!e) return kEndsEarly;
            if (e->op == InflateOp::Invalid) return kBadCodeLengthCode;
            bits_.consume(e->bits);
            const int symbol = e->value;
            if (symbol < 16) {
                lengths[index++] = std::uint8_t(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            int count = 0;
            if (symbol == 16) {
                if (index == 0) return kRepeatFirst;
                repeated = lengths[index - 1];
                count = 3 + int(bits_.take(2));
            } else if (symbol == 17) {
                count = 3 + int(bits_.take(3));
            } else {
                count = 11 + int(bits_.take(7));
            }
            if (bits_.exhausted) return kEndsEarly;
            if (index + count > total) return kTooManyLengths;
            std::fill(lengths + index, lengths + index + count, repeated);
            index += count;
        }
        if (lengths[dt::kEndOfBlock] == 0) return kNoEndOfBlock;

        const int litBuilt = literal_.build(lengths, nlit, InflateAlphabet::LiteralLength, kLiteralRootBits);
        if (!acceptable(litBuilt, literal_, nlit)) return kBadLiteralLengths;
        const int distBuilt = distance_.build(lengths + nlit, ndist, InflateAlphabet::Distance, kDistanceRootBits);
        if (!acceptable(distBuilt, distance_, ndist)) return kBadDistanceLengths;
        return codedBlock(literal_, distance_);
    }

    const char* codedBlock(const InflateTable& literal, const InflateTable& distance) {
        // Working copies in locals stay in registers; the output stores could otherwise alias the
        // members and force them back to memory on every byte.
        BitReader bits = bits_;
        std::uint8_t* dst = dst_;
        std::size_t produced = produced_;
        std::size_t cap = cap_;
        const auto makeRoom = [&](std::size_t need) {
            produced_ = produced;
            if (!grow(need)) return false;
            dst = dst_;
            cap = cap_;
            return true;
        };
        const char* failure = nullptr;
        // One refill covers a whole length/distance pair (at most 48 bits), so the checks against
        // the bit count only fire in the last few bytes of input.
        for (;;) {
            bits.refill();
            const InflateEntry& e = literal.lookup(bits.buf);
            if (e.bits > bits.cnt) {
                bits.exhausted = true;
                failure = kEndsEarly;
                break;
            }
            if (e.op == InflateOp::Literal) {
                bits.consume(e.bits);
                if (produced == cap && !makeRoom(produced + 1)) {
                    failure = kMoreThanDeclared;
                    break;
                }
                dst[produced++] = std::uint8_t(e.value);
                continue;
            }
            if (e.op == InflateOp::EndOfBlock) {
                bits.consume(e.bits);
                break;
            }
            if (e.op == InflateOp::Invalid || e.op == InflateOp::BadSymbol) {
                failure = e.op == InflateOp::Invalid ? kBadLiteralCode : kBadLengthSymbol;
                break;
            }
            bits.consume(e.bits);
            const std::size_t length = e.value + bits.take(e.op & 0x0F);
            if (bits.exhausted) {
                failure = kEndsEarly;
                break;
            }
            const InflateEntry* d = bits.decode(distance);
            if (!d) {
                failure = kEndsEarly;
                break;
            }
            if (d->op == InflateOp::Invalid || d->op == InflateOp::BadSymbol) {
                failure = kBadDistanceCode;
                break;
            }
            bits.consume(d->bits);
            const std::size_t dist = d->value + bits.take(d->op & 0x0F);
            if (bits.exhausted) {
                failure = kEndsEarly;
                break;
            }
            if (dist > produced) {
                failure = kBeforeStart;
                break;
            }
            if (length > cap - produced && !makeRoom(produced + length)) {
                failure = kMoreThanDeclared;
                break;
            }
            copyMatch(dst + produced, dist, length, cap - produced);
            produced += length;
        }
        bits_ = bits;
        produced_ = produced;
        return failure;
    }

    BitReader bits_;

    std::vector<std::uint8_t>& out_;
    std::size_t start_;
    std::uint64_t declared_;
    std::uint64_t expected_;  ///< what the output should come to, and its room is sized for
    std::size_t cap_ = 0;  ///< bytes of output the vector holds room for
    std::size_t produced_ = 0;
    std::uint8_t* dst_ = nullptr;

    InflateTable codeLengths_;
    InflateTable literal_;
    InflateTable distance_;
};

}  // namespace

namespace {
constinit thread_local std::uint64_t inputBytesRead = 0;
}  // namespace

std::uint64_t inflateInputBytesRead() { return inputBytesRead; }

bool inflateData(const std::uint8_t* input, std::size_t inputLength, std::uint64_t declaredSize,
                 std::vector<std::uint8_t>& out, std::string& message, std::size_t* inputUsed,
                 std::uint64_t* outputProduced, std::uint64_t expectedSize) {
    Inflater inflater(input, inputLength, declaredSize, expectedSize, out);
    const char* failure = inflater.run();
    if (outputProduced != nullptr) *outputProduced = inflater.produced();
    inflater.finish(failure == nullptr);
    if (failure) message = failure;
    const std::size_t used = inflater.inputUsed();
    inputBytesRead += used;
    if (inputUsed != nullptr) *inputUsed = used;
    return failure == nullptr;
}

}  // namespace tavi::tm
