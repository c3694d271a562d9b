#pragma once
// The program's own LZSS stream format, used to pack the data file. Files already written with it
// must stay readable, so the format is fixed to the bit:
//
//   "LZSS" | unpacked size (32 bits, big-endian) | W (8 bits) | M (8 bits) | tokens | tail
//
// All fields form one bit string, most significant bit first, stored in 16-bit units high byte
// first. A token is either 0 + 8 bits (a literal byte) or 1 + (distance - MinMatch) in W bits +
// (length - MinMatch) in M bits, copying `length` bytes from `distance` bytes back. MinMatch is
// (W + M) / 9 + 1, at least 3. The tail is 16 zero bits padded to the end of a 16-bit unit, plus
// one more zero unit when the bits already end on a unit boundary.
//
// Both sides work on whole buffers in memory and keep no state between calls.

#include <cstdint>
#include <span>
#include <vector>

namespace twinfold {

class HS_LZSS_Compress {
  public:
    // Packs `data` at compression level 1 to 4 (any other level: a small, fast window).
    // Returns 0 and the packed bytes in `compressed`; returns 1 when the data is shorter than 32
    // bytes or does not shrink by at least 16 bytes (`compressed` then holds nothing of use).
    static int Compress(std::span<const uint8_t> data, std::vector<uint8_t>& compressed,
                        uint32_t compressionLevel);
};

class HS_LZSS_Uncompress {
  public:
    // Reads the header: 0 and the announced size, or non-zero when the stream is shorter than a
    // header or does not begin with "LZSS".
    static int GetUncompressedSize(std::span<const uint8_t> compressed, uint32_t& uncompressedSize);

    // Unpacks the whole stream into `data` (resized to the announced size). Returns 0 on success
    // and non-zero for a damaged stream: bad signature, W or M above 16, a stream that ends before
    // the data does, a match reaching before the start of the output or past the announced size,
    // or an announced size the stream could not possibly produce. Never reads or writes outside
    // the buffers, and the memory it takes grows only with the bytes actually produced.
    static int Uncompress(std::span<const uint8_t> compressed, std::vector<uint8_t>& data);
};

}  // namespace twinfold
