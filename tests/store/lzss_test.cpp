/*
 * Tests the LZSS codec through HS_LZSS_Compress and HS_LZSS_Uncompress. The stream format is
 * modelled separately in Stream and BitWriter, which build expected bytes, and in Tokens, which
 * parses packer output back into literals and matches. Tests compare packer output exactly against
 * these models. They round-trip varied data at several levels and pin the packed bytes with FNV-1a
 * digests. They also check that short, incompressible or damaged input is refused and leaves the
 * output empty.
 */
#include "store/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace twinfold {
namespace {

using namespace std::string_literals;

using Bytes = std::vector<uint8_t>;

// Literals carry length 1, and the defaulted == compares all three fields, so a parsed literal
// matches Lit only with that length.
struct Token {
    bool match;
    uint32_t value;  // the byte of a literal, the distance of a match
    uint32_t length;
    bool operator==(const Token&) const = default;
};

Token Lit(uint8_t byte) {
    return {false, byte, 1};
}
Token Match(uint32_t distance, uint32_t length) {
    return {true, distance, length};
}

// The stream format written out independently of the codec, from its description.
class BitWriter {
  public:
    // Writes the low bits of value most significant first. With bits 0 it writes nothing, which is
    // how a W of 0 omits the distance field.
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    }
    Bytes Finish() {
        // Closes with a 16-bit zero tail, then pads with at least one zero bit up to a 16-bit
        // unit. If the tail already ends on a unit, a whole extra unit is added: 272 bits become
        // 288.
        Put(0, 16);
        // Zeros to the end of the unit; a whole unit of them when the tail ends on a boundary.
        do bits_.push_back(0);
        while (bits_.size() % 16 != 0);
        Bytes out;
        // The total is a multiple of 16 here, so i + k never runs past bits_.
        for (size_t i = 0; i < bits_.size(); i += 8) {
            uint8_t byte = 0;
            for (size_t k = 0; k < 8; ++k) byte = static_cast<uint8_t>(byte << 1 | bits_[i + k]);
            out.push_back(byte);
        }
        return out;
    }
    size_t size() const { return bits_.size(); }

  private:
    std::vector<int> bits_;
};

Bytes Stream(uint32_t size, uint32_t w, uint32_t m, const std::vector<Token>& tokens) {
    // Example: W 14 and M 4 give 18 / 9 + 1 = 3. W 16 and M 16 give 32 / 9 + 1 = 4. W 0 and M 2
    // give 1, raised to 3.
    const uint32_t minMatch = std::max<uint32_t>((w + m) / 9 + 1, 3);
    BitWriter out;
    for (char c : std::string("LZSS")) out.Put(static_cast<uint8_t>(c), 8);
    // The 32-bit size goes out as two 16-bit halves, high half first. A 135-byte input therefore
    // shows as 00 00 00 87.
    out.Put(size >> 16, 16);
    out.Put(size & 0xFFFF, 16);
    out.Put(w, 8);
    out.Put(m, 8);
    for (const Token& t : tokens) {
        if (t.match) {
            out.Put(1, 1);
            // Both fields store the value minus minMatch. With M 4, lengths from 3 to 18 fit.
            out.Put(t.value - minMatch, static_cast<int>(w));
            out.Put(t.length - minMatch, static_cast<int>(m));
        } else {
            out.Put(0, 1);
            out.Put(t.value, 8);
        }
    }
    return out.Finish();
}

// Reads a level-written stream (W 14 or 10, M 4) back into tokens, and the bit count T of
// header, tokens and the 16-bit tail.
std::vector<Token> Tokens(const Bytes& stream, uint32_t dataSize, size_t& totalBits) {
    size_t bit = 0;
    auto get = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++bit) v = v << 1 | ((stream.at(bit / 8) >> (7 - bit % 8)) & 1);
        return v;
    };
    get(64);
    // The preceding get(64) skips the signature and size. The decode below adds 3 because every
    // width this parses yields a minMatch of 3.
    const uint32_t w = get(8), m = get(8);
    std::vector<Token> tokens;
    for (uint32_t produced = 0; produced < dataSize;) {
        if (get(1) == 0) {
            tokens.push_back(Lit(static_cast<uint8_t>(get(8))));
            ++produced;
        } else {
            const uint32_t d = get(static_cast<int>(w)) + 3, l = get(static_cast<int>(m)) + 3;
            tokens.push_back(Match(d, l));
            produced += l;
        }
    }
    // Adds the 16-bit tail so that totalBits counts the same bits Finish pads from.
    totalBits = bit + 16;
    return tokens;
}

Bytes Compress(const Bytes& data, uint32_t level = 4) {
    Bytes packed;
    // EXPECT_EQ does not stop the test, so a failed compress still returns whatever packed holds.
    EXPECT_EQ(HS_LZSS_Compress::Compress(data, packed, level), 0);
    return packed;
}

TEST(Lzss, HundredEqualBytesGiveTheKnownTokensAndBytes) {
    const Bytes data(100, 'a');
    // The matches double the output until the 18-byte cap: 3, 7, 15, then 18s from distance 30.
    // The last match covers the remaining 16 bytes, for 100 in total.
    const std::vector<Token> expected = {
        Lit('a'), Lit('a'),      Lit('a'),      Match(3, 3),   Lit('a'),      Match(7, 7),
        Lit('a'), Match(15, 15), Match(30, 18), Match(48, 18), Match(66, 18), Match(84, 16)};
    const Bytes packed = Compress(data);
    // There are 5 literals at 9 bits and 7 matches at 19 bits, plus an 80-bit header and the
    // 16-bit tail, giving 274 bits. Padding brings this to 288 bits, which is 36 bytes.
    EXPECT_EQ(packed.size(), 36u);
    EXPECT_EQ(packed, Stream(100, 14, 4, expected));
    size_t bits = 0;
    EXPECT_EQ(Tokens(packed, 100, bits), expected);
}

TEST(Lzss, HeaderOfA135ByteInput) {
    Bytes data;
    for (int i = 0; i < 135; ++i) data.push_back(static_cast<uint8_t>("abcde"[i % 5]));
    const Bytes packed = Compress(data);
    // After the signature come the size 0x87 (135), W 14 and M 4.
    const Bytes header = {0x4C, 0x5A, 0x53, 0x53, 0x00, 0x00, 0x00, 0x87, 0x0E, 0x04};
    ASSERT_GE(packed.size(), header.size());
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 10), header);
}

Bytes RandomBytes(size_t size, uint32_t seed, int alphabet = 256) {
    std::mt19937 random(seed);
    Bytes out(size);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random() % alphabet);
    return out;
}

// Text-like data with long-range repeats, long enough to exceed the window and fill chains.
Bytes Repetitive(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    // The s suffix keeps the four NUL bytes; built from a plain literal, that string would be
    // empty.
    const std::vector<std::string> words = {
        "folder ", "/home/user/", "Posl.ofs ", "\0\0\0\0"s, "синхронизация ", "2.26a", "x"};
    Bytes out;
    while (out.size() < size) {
        const std::string& w = words[random() % words.size()];
        out.insert(out.end(), w.begin(), w.end());
        // About one word in 50 is followed by a random byte, so the repeats are not perfectly
        // regular.
        if (random() % 50 == 0) out.push_back(static_cast<uint8_t>(random()));
    }
    // The last word can overshoot, so the data is cut to exactly size.
    out.resize(size);
    return out;
}

TEST(Lzss, RoundTripsAndKeepsTheStreamRules) {
    struct Case {
        const char* name;
        Bytes data;
    };
    const std::vector<Case> cases = {
        {"64 equal bytes", Bytes(64, 0)},
        {"short text", Repetitive(200, 1)},
        {"small alphabet", RandomBytes(3000, 2, 4)},
        {"text", Repetitive(5000, 3)},
        {"beyond the window", Repetitive(70000, 4)},
        {"long zero run", Bytes(100000, 0)},
        {"half random",
         [] {
             Bytes b = RandomBytes(2000, 5);
             // Puts 4000 bytes of value 7 after 2000 random bytes.
             b.resize(6000, 7);
             return b;
         }()},
    };
    int endsOnUnitBoundary = 0;
    for (const Case& c : cases) {
        for (uint32_t level : {1u, 2u, 3u, 4u, 9u}) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            const Bytes packed = Compress(c.data, level);
            Bytes back;
            ASSERT_EQ(HS_LZSS_Uncompress::Uncompress(packed, back), 0);
            EXPECT_EQ(back, c.data);

            uint32_t size = 0;
            EXPECT_EQ(HS_LZSS_Uncompress::GetUncompressedSize(packed, size), 0);
            EXPECT_EQ(size, c.data.size());
            // Levels 3 and 4 write W 14, levels 1 and 2 write W 13, and level 9 writes W 10. M is
            // always 4.
            EXPECT_EQ(packed[8], level >= 3 && level <= 4 ? 14 : (level <= 2 ? 13 : 10));
            EXPECT_EQ(packed[9], 4);

            // Only W-14 streams are parsed, since Tokens decodes with minMatch 3.
            if (packed[8] == 14) {
                size_t bits = 0;
                for (const Token& t : Tokens(packed, size, bits)) {
                    if (!t.match) continue;
                    // A match never overlaps its own output here, and its length never exceeds the
                    // 18 that M 4 allows.
                    EXPECT_LE(t.length, t.value);
                    EXPECT_LE(t.length, 18u);
                }
                // Example: 274 bits give 2 * 17 + 2 = 36 bytes. At exactly 272 bits the same
                // formula counts the extra zero unit.
                EXPECT_EQ(packed.size(), 2 * (bits / 16) + 2);
                if (bits % 16 == 0) {
                    ++endsOnUnitBoundary;
                    EXPECT_EQ(packed[packed.size() - 1], 0);
                    EXPECT_EQ(packed[packed.size() - 2], 0);
                }
            }
        }
    }
    // Only meaningful if some case reached the extra zero unit; the table is chosen so one does.
    EXPECT_GT(endsOnUnitBoundary, 0);
}

// The same data always packs to the same bytes: the chains' search order decides between equal
// matches, and any change to it shows here (digests of the packed bytes at every level, taken
// from the packer as it always was).
TEST(Lzss, PacksRepetitiveDataToTheSameBytesAsEver) {
    std::vector<uint8_t> data;
    uint32_t state = 12345;
    // A linear congruential generator that returns the high 16 bits. A fixed seed keeps the data,
    // and so the digests, stable everywhere.
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    while (data.size() < 150000) {
        const uint32_t kind = next() % 4;
        // The copy goes byte by byte, so when back is shorter than length the copy repeats a
        // period of back bytes.
        if (kind == 0 && data.size() > 300) {  // a repeat from up to 20000 bytes back
            const size_t back = 1 + next() % std::min<size_t>(data.size() - 1, 20000);
            const size_t length = 3 + next() % 300;
            for (size_t i = 0; i < length; ++i) data.push_back(data[data.size() - back]);
        } else if (kind == 1) {
            data.insert(data.end(), next() % 64, 0);
        } else {
            for (uint32_t i = next() % 40; i > 0; --i)
                data.push_back(static_cast<uint8_t>('a' + next() % 6));
        }
    }
    struct Case {
        uint32_t level;
        size_t size;
        uint64_t digest;
    };
    const Case cases[] = {
        {1, 50196, 0xca6fb9ad8cf246f2ull},
        {2, 40842, 0x2113ab1ff8757b4dull},
        {3, 34884, 0x537a688f622d3d9full},
        {4, 33570, 0x1ca928ffa7939429ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        std::vector<uint8_t> packed;
        ASSERT_EQ(HS_LZSS_Compress::Compress(data, packed, c.level), 0);
        // The 64-bit FNV-1a offset basis; 1099511628211 is its prime.
        uint64_t digest = 1469598103934665603ull;  // FNV-1a
        for (uint8_t b : packed) digest = (digest ^ b) * 1099511628211ull;
        EXPECT_EQ(packed.size(), c.size);
        EXPECT_EQ(digest, c.digest);
    }
}

TEST(Lzss, RefusesShortAndIncompressibleInput) {
    Bytes packed = {1, 2, 3};
    // packed starts non-empty to show that a refusal clears it. Even 31 equal bytes are refused.
    EXPECT_EQ(HS_LZSS_Compress::Compress(Bytes(31, 0), packed, 4), 1);
    EXPECT_TRUE(packed.empty());
    EXPECT_EQ(HS_LZSS_Compress::Compress(RandomBytes(300, 7), packed, 4), 1);
    EXPECT_EQ(HS_LZSS_Compress::Compress(Bytes(), packed, 4), 1);
}

TEST(Lzss, DecodesStreamsOfOtherFieldWidths) {
    // W = M = 16 gives MinMatch 4; W = 0 leaves the distance fixed at MinMatch.
    Bytes out;
    // Here minMatch is 4, so Match(4, 8) copies the overlapping "abcd" twice.
    ASSERT_EQ(HS_LZSS_Uncompress::Uncompress(
                  Stream(12, 16, 16, {Lit('a'), Lit('b'), Lit('c'), Lit('d'), Match(4, 8)}), out),
              0);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcdabcdabcd");
    // With W 0 the distance is always 3. M 2 gives lengths from 3 to 6.
    ASSERT_EQ(HS_LZSS_Uncompress::Uncompress(
                  Stream(9, 0, 2, {Lit('x'), Lit('y'), Lit('z'), Match(3, 6)}), out),
              0);
    EXPECT_EQ(std::string(out.begin(), out.end()), "xyzxyzxyz");
}

TEST(Lzss, RejectsDamagedStreams) {
    const Bytes good =
        Stream(8, 14, 4, {Lit('a'), Lit('b'), Lit('c'), Match(3, 3), Lit('d'), Lit('e')});
    Bytes out;
    ASSERT_EQ(HS_LZSS_Uncompress::Uncompress(good, out), 0);
    ASSERT_EQ(std::string(out.begin(), out.end()), "abcabcde");

    struct Case {
        const char* name;
        Bytes stream;
    };
    Bytes badSignature = good;
    // Changes the last signature byte.
    badSignature[3] = 'Z';
    const std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", Bytes(good.begin(), good.begin() + 4)},
        {"bad signature", badSignature},
        {"window bits above 16", Stream(3, 17, 4, {Lit('a'), Lit('b'), Lit('c')})},
        {"length bits above 16", Stream(3, 14, 17, {Lit('a'), Lit('b'), Lit('c')})},
        {"distance before the start", Stream(6, 14, 4, {Lit('a'), Lit('b'), Match(3, 3)})},
        {"match past the announced size",
         Stream(5, 14, 4, {Lit('a'), Lit('b'), Lit('c'), Match(3, 3)})},
        {"size the stream cannot hold", Stream(0xFFFFFFFF, 14, 4, {Lit('a')})},
        {"stream ends before the data", Stream(40, 14, 4, {Lit('a'), Lit('b'), Lit('c')})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // out is made non-empty so that each refusal must also clear it.
        out = {9};
        EXPECT_NE(HS_LZSS_Uncompress::Uncompress(c.stream, out), 0);
        EXPECT_TRUE(out.empty());
    }
    uint32_t size = 0;
    EXPECT_NE(HS_LZSS_Uncompress::GetUncompressedSize(badSignature, size), 0);
    // Nine bytes hold the size field but not the full 10-byte header, and are still refused.
    EXPECT_NE(HS_LZSS_Uncompress::GetUncompressedSize(Bytes(good.begin(), good.begin() + 9), size),
              0);

    // Cut anywhere before the last token's unit, a real stream is refused, never overrun.
    const Bytes real = Compress(Repetitive(3000, 9));
    // Every prefix up to four bytes short of the full stream must be refused.
    for (size_t cut = 0; cut + 4 < real.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_NE(HS_LZSS_Uncompress::Uncompress(Bytes(real.begin(), real.begin() + cut), out), 0);
    }
}

}  // namespace
}  // namespace twinfold
