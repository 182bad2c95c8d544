// The fixed-code deflate encoder behind the PNG icons (see zlib_stream.h).
#include "zlib_stream.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace assetgen {

namespace {

// Deflate packs its bits from the least significant end of each byte.
class BitWriter {
public:
    explicit BitWriter(Bytes& out)
        : out_(&out) {}

    // Extra bits and header fields: least significant bit first.
    void bits(std::uint32_t value, int count) {
        // bits(1, 2) writes a 1 and then a 0, so the lowest bit of value reaches the stream first.
        for (int i = 0; i < count; ++i) {
            bit((value >> i) & 1u);
        }
    }

    // Huffman codes: most significant bit first.
    void code(std::uint32_t value, int length) {
        // code(0x30, 8) sends 0,0,1,1,0,0,0,0; starting on a byte boundary, that gives the byte
        // 0x0C. A decoder walks the code from its top bit, so swapping this order with that of
        // bits() would make the stream unreadable.
        for (int i = length - 1; i >= 0; --i) {
            bit((value >> i) & 1u);
        }
    }

    // Runs whenever bit() fills a byte, and once at the end of the block, where the unused high
    // bits stay zero. With nothing pending it adds no byte.
    void flush() {
        if (used_ > 0) {
            out_->push_back(current_);
            current_ = 0;
            used_ = 0;
        }
    }

private:
    // value must be 0 or 1, and used_ is 0 to 7 on entry: it is the position the next bit takes.
    void bit(std::uint32_t value) {
        current_ = static_cast<unsigned char>(current_ | (value << used_));
        if (++used_ == 8) {
            flush();
        }
    }

    Bytes* out_; // the caller's, which outlives the writer
    unsigned char current_ = 0;
    int used_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void literalLengthCode(BitWriter& writer, std::uint32_t symbol) {
    // The ranges have different code lengths, so both the first code and the length depend on the
    // range. Symbol 255 becomes 0x190 + 111 = 0x1FF in 9 bits, and symbol 257 becomes 1 in 7 bits.
    if (symbol < 144) {
        writer.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        writer.code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        writer.code(symbol - 256, 7);
    } else {
        writer.code(0xC0 + symbol - 280, 8);
    }
}

// Entry i belongs to symbol 257 + i. Length 258 would also fit 227 with 5 extra bits, but it has
// its own last entry with none, which bucket() picks.
constexpr std::array<std::uint32_t, 29> lengthBase{3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                   15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The index is the distance code itself. The last entry with its 13 extra bits reaches 24577 +
// 8191 = 32768, the window size.
constexpr std::array<std::uint32_t, 30> distanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The last entry of a base table not above value.
template <std::size_t N>
std::size_t bucket(const std::array<std::uint32_t, N>& base, std::uint32_t value) {
    // value must be at least the first entry, or the subtraction wraps. For length 12 the first
    // larger base is 13 at index 9, so the result is 8, whose base is 11.
    return static_cast<std::size_t>(std::upper_bound(base.begin(), base.end(), value) -
                                    base.begin()) -
           1;
}

// Writes the four fields in the order a decoder reads them. Length 12 at distance 4 gives symbol
// 265, one extra bit of 1, distance code 3 and no distance extra bits.
void match(BitWriter& writer, std::uint32_t length, std::uint32_t distance) {
    const std::size_t l = bucket(lengthBase, length);
    literalLengthCode(writer, static_cast<std::uint32_t>(257 + l));
    writer.bits(length - lengthBase.at(l), lengthExtra.at(l));
    const std::size_t d = bucket(distanceBase, distance);
    writer.code(static_cast<std::uint32_t>(d), 5);
    writer.bits(distance - distanceBase.at(d), distanceExtra.at(d));
}

// Deflate has no symbol for a match shorter than 3 or longer than 258.
constexpr std::size_t minMatch = 3;
constexpr std::size_t maxMatch = 258;
constexpr std::size_t window = 32768;

std::size_t matchLength(std::span<const unsigned char> data, std::size_t at, std::size_t distance) {
    // Distance 0 would compare a byte with itself and match everything; a distance above at would
    // reach before the start of the data.
    if (distance == 0 || distance > at || distance > window) {
        return 0;
    }
    std::size_t length = 0;
    // The match may run past at and overlap its own source, since a decoder copies byte by byte.
    // Four equal bytes match for 3 from the second one at distance 1.
    while (length < maxMatch && at + length < data.size() &&
           data[at + length] == data[at + length - distance]) {
        ++length;
    }
    return length;
}

std::uint32_t adler32(std::span<const unsigned char> data) {
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const unsigned char byte : data) {
        // Reducing at every byte keeps both sums below the modulus, so the additions cannot
        // overflow however long the data is.
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return b << 16 | a;
}

} // namespace

Bytes zlibStream(std::span<const unsigned char> data, std::size_t rowBytes) {
    // CMF: deflate with a 32 KiB window; FLG: no dictionary, check bits making CMF FLG a
    // multiple of 31.
    Bytes out{0x78, 0x01};
    BitWriter writer(out);
    writer.bits(1, 1); // the final block
    writer.bits(1, 2); // fixed Huffman codes
    const std::array distances{std::size_t{1}, std::size_t{4}, rowBytes};
    for (std::size_t at = 0; at < data.size();) {
        std::size_t bestLength = 0;
        std::size_t bestDistance = 0;
        for (const std::size_t distance : distances) {
            // Only a strictly longer match replaces the best, so on a tie the distance listed
            // first wins.
            const std::size_t length = matchLength(data, at, distance);
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
            }
        }
        if (bestLength >= minMatch) {
            match(writer, static_cast<std::uint32_t>(bestLength),
                  static_cast<std::uint32_t>(bestDistance));
            at += bestLength;
        } else {
            literalLengthCode(writer, data[at]);
            ++at;
        }
    }
    // Needed even for empty data, where the block is just its header and this symbol.
    literalLengthCode(writer, 256); // end of block
    // The checksum starts on a byte boundary and goes straight to out, so the writer's pending
    // bits must be out first.
    writer.flush();
    const std::uint32_t check = adler32(data);
    // The checksum is stored most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>((check >> shift) & 0xFFu));
    }
    return out;
}

} // namespace assetgen
