/*
 * Packs and unpacks whole buffers in the LZSS bit format laid out in the header. Compressor writes
 * the header, then walks the input and chooses literals and matches, with a one-step lookahead,
 * from hash chains of earlier positions keyed on the next three bytes. Its bits build up in a
 * 32-bit register and leave in 16-bit units. On the other side, BitReader pulls 16-bit units back
 * out, ReadHeader checks the signature and reads the fields, and Unpack bounds-checks every token
 * before it copies anything. Both public classes build fresh objects for each call.
 */
#include "store/lzss.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace twinfold {

namespace {

constexpr uint8_t kSignature[4] = {'L', 'Z', 'S', 'S'};
// Four signature bytes, four size bytes, then one byte each for W and M: 10 bytes.
constexpr size_t kHeaderBytes = 10;  // signature, size, W, M
// Keeps each field within what ReadBits returns in a uint32_t and keeps 1u << lengthBits well
// defined.
constexpr uint32_t kMaxFieldBits = 16;
// A power of two, so Hash can mask with kHashChains - 1 and get 4096 chains.
constexpr uint32_t kHashChains = 4096;

uint32_t MinMatchFor(uint32_t windowBits, uint32_t lengthBits) {
    // A match takes 1 + W + M bits and a literal takes 9, so a shorter match would not pay. For W
    // = 13 and M = 4: 17 / 9 + 1 = 2, raised to 3; for W = 14: 18 / 9 + 1 = 3.
    return std::max<uint32_t>((windowBits + lengthBits) / 9 + 1, 3);
}

// ---------------------------------------------------------------------------------------------
// Compressor. The search strategy (hash chains, their limits, the one-step lookahead) decides
// which of many valid streams comes out; it is kept exactly so that the same data always packs
// to the same bytes.

class Compressor {
  public:
    Compressor(std::span<const uint8_t> data, std::vector<uint8_t>& out)
        : m_bData(data), out_(out) {}

    int Compress(uint32_t level) {
        out_.clear();
        // Too short to gain anything, or too long for the 32-bit size field: return 1 with `out_`
        // empty.
        if (m_bData.size() < 32 || m_bData.size() > UINT32_MAX) return 1;
        m_nDataSize = static_cast<uint32_t>(m_bData.size());
        out_.reserve(m_nDataSize);
        SetLevel(level);
        for (uint8_t c : kSignature) WriteBits(c, 8);
        // The 32-bit size goes out high half first, which makes it big-endian in the stream.
        WriteBits(m_nDataSize >> 16, 16);
        WriteBits(m_nDataSize & 0xFFFF, 16);
        WriteBits(m_nWindowBits, 8);
        WriteBits(m_nMatchLenBits, 8);
        // The chains start empty; a Compressor serves only one call, so `nodes_` starts empty too.
        chains_.fill(Chain{});

        uint32_t pos = 0;
        while (pos < m_nDataSize) {
            // Checked before each token against the bytes already emitted: for a 1,000-byte input
            // the attempt is dropped once 984 bytes are out, so a returned stream is at least 16
            // bytes smaller than the data.
            if (m_nCompressedSize >= m_nDataSize - 16) {
                out_.clear();
                return 1;
            }
            const Match first = FindMatch(pos);
            Match second{0, 0};
            // The lookahead: a match that starts one byte later may be longer than the match at
            // `pos`.
            if (pos + 1 < m_nDataSize) second = FindMatch(pos + 1);

            uint32_t next;
            if (first.distance == 0 && second.distance == 0) {
                WriteLiteral(m_bData[pos]);
                next = pos + 1;
            } else if (first.length >= second.length) {
                WriteMatch(first);
                next = pos + first.length;
            } else {
                WriteLiteral(m_bData[pos]);
                WriteMatch(second);
                next = pos + 1 + second.length;
            }
            // Positions join their chains only after their token is chosen, so FindMatch for pos +
            // 1 cannot yet see `pos` itself.
            for (uint32_t p = pos; p < next; ++p) InsertPosition(p);
            pos = next;
        }
        // The tail, which the format requires: 16 zero bits, then a flush.
        WriteBits(0, 16);
        WriteBits(0, 0);
        return 0;
    }

  private:
    // Marks an empty link in the node and chain indices.
    static constexpr int32_t kNone = -1;

    struct Match {
        uint32_t distance;  // 0: none found
        uint32_t length;
    };
    struct Node {
        uint32_t position;
        // The order FindMatch walks; it is not position order once a full chain reuses nodes.
        int32_t next;     // the next node of the chain's list
        int32_t younger;  // the node written after this one
    };
    struct Chain {
        // `head` and `tail` end the walk list, while `oldest` and `youngest` end the written-order
        // list.
        int32_t head = kNone;
        int32_t tail = kNone;
        int32_t oldest = kNone;
        int32_t youngest = kNone;
        uint32_t length = 0;
    };

    void SetLevel(uint32_t level) {
        // M is always 4 bits, so stored lengths run 0 to 15; only W and the chain limit depend on
        // the level.
        m_nMatchLenBits = 4;
        m_nMatchLen = 15;
        switch (level) {
            case 1:
                m_nWindowBits = 13, m_nHashChainLimit = 8;
                break;
            case 2:
                m_nWindowBits = 13, m_nHashChainLimit = 16;
                break;
            case 3:
                m_nWindowBits = 14, m_nHashChainLimit = 32;
                break;
            case 4:
                m_nWindowBits = 14, m_nHashChainLimit = 128;
                break;
            default:
                m_nWindowBits = 10, m_nHashChainLimit = 2;
                break;
        }
        // A distance is stored as distance - MinMatch in W bits, so the farthest one reachable is
        // 2^W - 1 + MinMatch. For W = 13 that is 8,191 + 3 = 8,194, and the longest match is 15 +
        // 3 = 18.
        m_nWindowLen = (1u << m_nWindowBits) - 1;
        m_nMinMatchLen = MinMatchFor(m_nWindowBits, m_nMatchLenBits);
        m_nWindowLen += m_nMinMatchLen;
        m_nMatchLen += m_nMinMatchLen;
    }

    // n = 0 flushes: the pending bits, then zeros to fill four bytes.
    void WriteBits(uint32_t value, int n) {
        if (n == 0) {
            // The pending bits move to the top of the register before all four of its bytes are
            // written. With 16 bits pending they are followed by 16 zero bits, which is the extra
            // zero unit the header describes.
            if (m_nCompressedBitsUsed > 0) m_nCompressedLong <<= (32 - m_nCompressedBitsUsed);
            for (int shift = 24; shift >= 0; shift -= 8) {
                out_.push_back(static_cast<uint8_t>(m_nCompressedLong >> shift));
            }
            m_nCompressedSize += 4;
            m_nCompressedBitsUsed = 0;
            return;
        }
        for (int bit = n - 1; bit >= 0; --bit) {
            m_nCompressedLong = (m_nCompressedLong << 1) | ((value >> bit) & 1u);
            // At 32 bits the upper 16 go out as two bytes, high byte first. The lower 16 stay in
            // the register, and the bits already sent shift out as more bits arrive.
            if (++m_nCompressedBitsUsed == 32) {
                out_.push_back(static_cast<uint8_t>(m_nCompressedLong >> 24));
                out_.push_back(static_cast<uint8_t>(m_nCompressedLong >> 16));
                m_nCompressedSize += 2;
                m_nCompressedBitsUsed -= 16;
            }
        }
    }

    void WriteLiteral(uint8_t byte) {
        WriteBits(0, 1);
        WriteBits(byte, 8);
    }

    void WriteMatch(const Match& match) {
        WriteBits(1, 1);
        // Stored as an offset from MinMatch: with MinMatch 3, a distance of 3 is written as 0.
        WriteBits(match.distance - m_nMinMatchLen, static_cast<int>(m_nWindowBits));
        WriteBits(match.length - m_nMinMatchLen, static_cast<int>(m_nMatchLenBits));
    }

    // Reads 0 past the end, so Hash on the last two positions never reads beyond the data.
    uint32_t ByteAt(uint32_t p) const { return p < m_nDataSize ? m_bData[p] : 0; }

    uint32_t Hash(uint32_t p) const {
        uint32_t h = ((((ByteAt(p) * 16) ^ ByteAt(p + 1)) * 16) ^ ByteAt(p + 2)) * 0x9E5Fu;
        // Keeps 12 bits of the mixed value, one for each of the 4096 chains.
        return (h >> 4) & (kHashChains - 1);
    }

    // Reuses a released node when the free list has one, linked through `next`; otherwise it grows
    // `nodes_`. Indices stay valid across growth, where pointers would not.
    int32_t NewNode(uint32_t position) {
        Node node{position, kNone, kNone};
        if (free_ != kNone) {
            int32_t index = free_;
            free_ = nodes_[index].next;
            nodes_[index] = node;
            return index;
        }
        nodes_.push_back(node);
        return static_cast<int32_t>(nodes_.size() - 1);
    }

    void ReleaseNode(int32_t index) {
        nodes_[index].next = free_;
        free_ = index;
    }

    // Each chain is kept twice: as the list FindMatch walks (its order decides between equal
    // matches, so it stays exactly as it always was), and as the order its positions were
    // written in. Positions only grow, so the earliest written is the oldest position; the chain
    // also knows its length and last node. Inserting then costs nothing per chain node.
    void InsertPosition(uint32_t p) {
        const uint32_t h = Hash(p);
        Chain& chain = chains_[h];
        if (chain.head == kNone) {
            const int32_t added = NewNode(p);
            chain = Chain{added, added, added, added, 1};
            return;
        }
        // The test is `<=`, so a chain holds up to limit + 1 positions: 9 at level 1.
        if (chain.length <= m_nHashChainLimit) {
            const int32_t added = NewNode(p);
            nodes_[chain.tail].next = added;
            nodes_[chain.youngest].younger = added;
            chain.tail = chain.youngest = added;
            ++chain.length;
            return;
        }
        // The chain is full: the oldest position makes room, keeping its place in the list.
        const int32_t oldest = chain.oldest;
        // The limit is at least 2 here, so the chain has at least three nodes and `oldest` is
        // never `youngest`.
        chain.oldest = nodes_[oldest].younger;
        nodes_[oldest].position = p;
        nodes_[oldest].younger = kNone;
        // The reused node moves to the young end of the written order while keeping its place in
        // the walk list.
        nodes_[chain.youngest].younger = oldest;
        chain.youngest = oldest;
    }

    // Unlinks from the walk list every node whose position lies before `limit` and returns it to
    // the free list. It then sets the tail and length from what remains.
    void PrunePositions(Chain& chain, uint32_t limit) {
        int32_t* link = &chain.head;
        int32_t last = kNone;
        uint32_t kept = 0;
        while (*link != kNone) {
            int32_t node = *link;
            if (nodes_[node].position < limit) {
                *link = nodes_[node].next;
                ReleaseNode(node);
            } else {
                last = node;
                ++kept;
                link = &nodes_[node].next;
            }
        }
        chain.tail = last;
        chain.length = kept;
        // The positions gone were the oldest ones.
        if (kept == 0) {
            chain.oldest = chain.youngest = kNone;
            return;
        }
        while (nodes_[chain.oldest].position < limit) chain.oldest = nodes_[chain.oldest].younger;
    }

    Match FindMatch(uint32_t p) {
        Chain& chain = chains_[Hash(p)];
        // Positions farther back than the window cannot be written as a distance. For W = 13 and p
        // = 10,000, everything before 1,806 is dropped.
        PrunePositions(chain, p < m_nWindowLen ? 0 : p - m_nWindowLen);
        // A match replaces this only when it is at least MinMatch long; distance 0 still means
        // none.
        Match best{0, m_nMinMatchLen - 1};
        for (int32_t n = chain.head; n != kNone; n = nodes_[n].next) {
            const uint32_t q = nodes_[n].position;
            uint32_t length = 0;
            // No match is written longer than m_nMatchLen, so comparing further finds nothing:
            // without the bound, repeated tasks would be compared to their very end.
            while (length < m_nMatchLen && q + length < p && p + length < m_nDataSize &&
                   m_bData[p + length] == m_bData[q + length]) {
                ++length;
            }
            // The strict `>` keeps the earlier node among equal lengths, which is why the walk
            // order decides the output.
            if (length > best.length) {
                if (length >= m_nMatchLen) {
                    best = {p - q, m_nMatchLen};
                    break;
                }
                best = {p - q, length};
            }
        }
        return best;
    }

    std::span<const uint8_t> m_bData;
    std::vector<uint8_t>& out_;
    uint32_t m_nDataSize = 0;
    uint32_t m_nCompressedSize = 0;
    uint32_t m_nCompressedLong = 0;
    int32_t m_nCompressedBitsUsed = 0;
    uint32_t m_nWindowBits = 0;
    uint32_t m_nWindowLen = 0;
    uint32_t m_nMatchLenBits = 0;
    uint32_t m_nMatchLen = 0;
    uint32_t m_nMinMatchLen = 0;
    uint32_t m_nHashChainLimit = 0;
    std::array<Chain, kHashChains> chains_{};
    std::vector<Node> nodes_;
    int32_t free_ = kNone;
};

// ---------------------------------------------------------------------------------------------
// Decoder. Every read and write is checked: a stream from disk is untrusted input.

class BitReader {
  public:
    // Reads 16-bit units, high byte first; an odd byte left at the end is never read.
    explicit BitReader(std::span<const uint8_t> in) : in_(in) {}

    // Up to 16 bits, most significant first. False when the stream ends first.
    bool ReadBits(uint32_t n, uint32_t& value) {
        value = 0;
        for (uint32_t i = 0; i < n; ++i) {
            if (bitsLeft_ == 0) {
                // `pos_` only moves in steps of 2 when two bytes remain, so it never passes the
                // size and this subtraction cannot wrap.
                if (in_.size() - pos_ < 2) return false;
                window_ = static_cast<uint16_t>((in_[pos_] << 8) | in_[pos_ + 1]);
                pos_ += 2;
                bitsLeft_ = 16;
            }
            --bitsLeft_;
            value = (value << 1) | ((window_ >> bitsLeft_) & 1u);
        }
        return true;
    }

  private:
    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    uint16_t window_ = 0;
    uint32_t bitsLeft_ = 0;
};

struct Header {
    uint32_t size = 0;
    uint32_t windowBits = 0;
    uint32_t lengthBits = 0;
};

// Checks the signature and reads the sizes only. W and M are not range-checked here, so
// GetUncompressedSize accepts any value for them.
bool ReadHeader(BitReader& reader, Header& header) {
    for (uint8_t expected : kSignature) {
        uint32_t c;
        if (!reader.ReadBits(8, c) || c != expected) return false;
    }
    uint32_t high, low;
    if (!reader.ReadBits(16, high) || !reader.ReadBits(16, low)) return false;
    header.size = (high << 16) | low;
    return reader.ReadBits(8, header.windowBits) && reader.ReadBits(8, header.lengthBits);
}

}  // namespace

int HS_LZSS_Compress::Compress(std::span<const uint8_t> data, std::vector<uint8_t>& compressed,
                               uint32_t compressionLevel) {
    Compressor compressor(data, compressed);
    return compressor.Compress(compressionLevel);
}

int HS_LZSS_Uncompress::GetUncompressedSize(std::span<const uint8_t> compressed,
                                            uint32_t& uncompressedSize) {
    BitReader reader(compressed);
    Header header;
    if (!ReadHeader(reader, header)) return 1;
    uncompressedSize = header.size;
    return 0;
}

namespace {

bool Unpack(std::span<const uint8_t> compressed, std::vector<uint8_t>& data) {
    BitReader reader(compressed);
    Header header;
    if (!ReadHeader(reader, header)) return false;
    // A W or M above 16 is rejected before MinMatchFor or any shift uses it.
    if (header.windowBits > kMaxFieldBits || header.lengthBits > kMaxFieldBits) return false;
    const uint32_t minMatch = MinMatchFor(header.windowBits, header.lengthBits);

    // No stream can produce more than its cheapest token's worth per bit would allow; a larger
    // announced size is damage, found here before any memory is taken for it.
    const uint64_t tokenBits = std::min<uint64_t>(9, 1 + header.windowBits + header.lengthBits);
    const uint64_t longestToken = std::max<uint64_t>(1, (1u << header.lengthBits) - 1 + minMatch);
    // ReadHeader consumed 10 bytes, so the buffer holds at least kHeaderBytes and this cannot
    // wrap.
    const uint64_t bodyBits = (compressed.size() - kHeaderBytes) * 8;
    // For W = 13 and M = 4 with a 1,000-byte stream: 7,920 body bits / 9 = 880 tokens, times 18
    // bytes, gives at most 15,840 bytes; a larger announced size fails here.
    if (header.size > bodyBits / tokenBits * longestToken) return false;

    // Reserves at most 1 << 20 bytes, so a large announced size only costs memory as bytes are
    // produced.
    data.reserve(std::min<uint32_t>(header.size, 1u << 20));
    while (data.size() < header.size) {
        uint32_t flag;
        if (!reader.ReadBits(1, flag)) return false;
        if (flag == 0) {
            uint32_t byte;
            if (!reader.ReadBits(8, byte)) return false;
            data.push_back(static_cast<uint8_t>(byte));
            continue;
        }
        uint32_t distance, length;
        if (!reader.ReadBits(header.windowBits, distance) ||
            !reader.ReadBits(header.lengthBits, length)) {
            return false;
        }
        distance += minMatch;
        length += minMatch;
        // Rejects a distance reaching before the first output byte, and a length that would pass
        // the announced size. MinMatch is at least 3, so the distance is never 0.
        if (distance > data.size() || length > header.size - data.size()) return false;
        for (uint32_t i = 0; i < length; ++i) {
            // Copies one byte at a time, so an overlapping match repeats itself: distance 3 and
            // length 6 writes the last three bytes twice. The byte is read into a local first
            // because push_back may reallocate `data`.
            const uint8_t byte = data[data.size() - distance];
            data.push_back(byte);
        }
    }
    return true;
}

}  // namespace

int HS_LZSS_Uncompress::Uncompress(std::span<const uint8_t> compressed,
                                   std::vector<uint8_t>& data) {
    data.clear();
    if (Unpack(compressed, data)) return 0;
    // Cleared on failure so the caller never sees partial output.
    data.clear();
    return 1;
}

}  // namespace twinfold
