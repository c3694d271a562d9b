/*
 * Tests the decoder that turns raw inotify bytes into pane changes. Buffer lays records out as the
 * kernel hands them over, ParseChangeBuffer splits those bytes into records, and
 * ChangeDecoder::Decode maps each record to a DecodedChange, pairing a moved-from with its
 * moved-to by cookie. A decoder keeps state between calls: a moved-from whose partner has not come
 * yet is held back, along with what follows it, until the next read or until a call says the wait
 * is over. Simplify and PrintTo reduce the results to the four fields compared here and print them
 * when a comparison fails.
 */
#include "panes/change_decoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/inotify_queue.h"

namespace twinfold::panes {
namespace {

namespace in = platform::inotify;
using T = FileChangeType;

// One record before encoding. The cookie ties the two halves of a move together. An empty name
// stands for an event about the watched item itself.
struct Record {
    int32_t wd;
    uint32_t mask;
    uint32_t cookie;
    std::string name;
};

// The bytes the kernel would hand out for these records (names padded with NULs to 16).
std::string Buffer(const std::vector<Record>& records) {
    std::string bytes;
    for (const Record& r : records) {
        // The name is rounded up to a multiple of 16, with at least one NUL after it. A 5-byte
        // name takes 16 bytes, a 16-byte name takes 32, and an empty name takes none.
        const uint32_t len =
            r.name.empty() ? 0 : static_cast<uint32_t>((r.name.size() / 16 + 1) * 16);
        // The header goes in as raw bytes in the host's byte order, with no name attached; the
        // padded name follows it.
        const in::EventHeader header{r.wd, r.mask, r.cookie, len};
        bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
        std::string name = r.name;
        name.resize(len, '\0');
        bytes += name;
    }
    return bytes;
}

struct Expected {
    int32_t wd;
    std::string name;
    T type;
    bool isFolder;
};

// Keeps only the wd, name, type and folder flag of each change, so the expectations below need
// nothing more.
std::vector<Expected> Simplify(const std::vector<DecodedChange>& changes) {
    std::vector<Expected> out;
    for (const auto& c : changes) out.push_back({c.wd, c.name, c.type, c.isFolder});
    return out;
}

// Lets EXPECT_EQ compare whole vectors of Expected.
bool operator==(const Expected& a, const Expected& b) {
    return a.wd == b.wd && a.name == b.name && a.type == b.type && a.isFolder == b.isFolder;
}

// gtest calls this to print an Expected when a check fails; the type prints as its integer value.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << "{" << e.wd << ", \"" << e.name << "\", " << static_cast<int>(e.type) << ", "
        << e.isFolder << "}";
}

struct DecodeCase {
    const char* what;
    std::vector<Record> records;
    std::vector<Expected> expected;
};

// Moves between two watches become a removal and an addition, not a rename. A pair stays together
// ahead of the records that came between its halves. Deleting a watched folder gives two removals,
// one for the delete and one for the watch being dropped.
TEST(ChangeDecoder, DecodesOneReadWithNothingHeld) {
    const std::vector<DecodeCase> cases = {
        {"created file", {{1, in::kCreate, 0, "a.txt"}}, {{1, "a.txt", T::Added, false}}},
        {"created folder", {{1, in::kCreate | in::kIsDir, 0, "sub"}}, {{1, "sub", T::Added, true}}},
        {"deleted", {{1, in::kDelete, 0, "a"}}, {{1, "a", T::Removed, false}}},
        {"written and chmod-ed",
         {{1, in::kModify, 0, "a"}, {1, in::kAttrib, 0, "a"}},
         {{1, "a", T::Modified, false}, {1, "a", T::Modified, false}}},
        {"rename within a folder",
         {{1, in::kMovedFrom, 7, "old"}, {1, in::kMovedTo, 7, "new"}},
         {{1, "old", T::RenamedOld, false}, {1, "new", T::RenamedNew, false}}},
        {"move between two watched folders",
         {{1, in::kMovedFrom | in::kIsDir, 7, "d"}, {2, in::kMovedTo | in::kIsDir, 7, "d"}},
         {{1, "d", T::Removed, true}, {2, "d", T::Added, true}}},
        {"moved in from elsewhere", {{1, in::kMovedTo, 9, "in"}}, {{1, "in", T::Added, false}}},
        {"pair around another change stays one pair",
         {{1, in::kCreate, 0, "x"},
          {1, in::kMovedFrom, 3, "b"},
          {2, in::kDelete, 0, "y"},
          {1, in::kMovedTo, 3, "c"}},
         {{1, "x", T::Added, false},
          {1, "b", T::RenamedOld, false},
          {1, "c", T::RenamedNew, false},
          {2, "y", T::Removed, false}}},
        {"two pairs with their own cookies",
         {{1, in::kMovedFrom, 1, "a"},
          {1, in::kMovedFrom, 2, "b"},
          {1, in::kMovedTo, 2, "B"},
          {1, in::kMovedTo, 1, "A"}},
         {{1, "a", T::RenamedOld, false},
          {1, "A", T::RenamedNew, false},
          {1, "b", T::RenamedOld, false},
          {1, "B", T::RenamedNew, false}}},
        {"watched folder deleted",
         {{4, in::kDeleteSelf, 0, ""}, {4, in::kIgnored, 0, ""}},
         {{4, "", T::Removed, true}, {4, "", T::Removed, true}}},
        {"watched folder moved", {{4, in::kMoveSelf, 0, ""}}, {{4, "", T::Removed, true}}},
        {"overflow", {{-1, in::kQueueOverflow, 0, ""}}, {{-1, "", T::Reread, false}}},
        {"unmount and bits nobody asked for say nothing", {{1, in::kUnmount, 0, ""}}, {}},
    };
    // Each case gets a fresh decoder, so nothing held by one case spills into the next.
    for (const auto& c : cases) {
        ChangeDecoder decoder;
        // Passing false marks an ordinary read, not the end of a wait.
        EXPECT_EQ(Simplify(decoder.Decode(ParseChangeBuffer(Buffer(c.records)), false)), c.expected)
            << c.what;
        EXPECT_FALSE(decoder.HasHeld()) << c.what;
    }
}

TEST(ChangeDecoder, MoveSplitAcrossReadsIsStillOneRename) {
    ChangeDecoder decoder;
    // The first read ends between the halves: the move and what follows it wait.
    EXPECT_EQ(
        Simplify(decoder.Decode(
            ParseChangeBuffer(Buffer({{1, in::kCreate, 0, "a"}, {1, in::kMovedFrom, 5, "b"}})),
            false)),
        (std::vector<Expected>{{1, "a", T::Added, false}}));
    // The moved-from "b" stays held until its partner or a later read arrives.
    EXPECT_TRUE(decoder.HasHeld());
    EXPECT_EQ(
        Simplify(decoder.Decode(ParseChangeBuffer(Buffer({{1, in::kMovedTo, 5, "c"}})), false)),
        (std::vector<Expected>{{1, "b", T::RenamedOld, false}, {1, "c", T::RenamedNew, false}}));
    EXPECT_FALSE(decoder.HasHeld());
}

TEST(ChangeDecoder, UnmatchedMoveIsRemovedAfterOneWaitInItsPlace) {
    ChangeDecoder decoder;
    // The moved-from is held, and the creation behind it waits too so the order is kept; nothing
    // comes out yet.
    EXPECT_TRUE(decoder
                    .Decode(ParseChangeBuffer(Buffer(
                                {{1, in::kMovedFrom, 5, "gone"}, {1, in::kCreate, 0, "after"}})),
                            false)
                    .empty());
    // The next read brings something else: the move went out of sight, and the order holds.
    EXPECT_EQ(
        Simplify(decoder.Decode(ParseChangeBuffer(Buffer({{1, in::kDelete, 0, "later"}})), false)),
        (std::vector<Expected>{{1, "gone", T::Removed, false},
                               {1, "after", T::Added, false},
                               {1, "later", T::Removed, false}}));

    // Or the short wait passes with nothing new.
    EXPECT_TRUE(
        decoder.Decode(ParseChangeBuffer(Buffer({{2, in::kMovedFrom, 6, "x"}})), false).empty());
    // An empty read that ends the wait turns the held moved-from into a removal.
    EXPECT_EQ(Simplify(decoder.Decode({}, true)),
              (std::vector<Expected>{{2, "x", T::Removed, false}}));
    EXPECT_FALSE(decoder.HasHeld());
}

TEST(ChangeDecoder, ParsesPaddedNamesAndDropsACutRecord) {
    // A 16-byte name needs 32 bytes, so the parser has to step by the stated length, not by the
    // name.
    std::string bytes = Buffer({{3, in::kCreate, 0, "sixteen-bytes-xx"}, {3, in::kDelete, 0, "z"}});
    const auto whole = ParseChangeBuffer(bytes);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[0].name, "sixteen-bytes-xx");
    EXPECT_EQ(whole[1].name, "z");
    // A name with bytes that are not UTF-8 passes unchanged.
    EXPECT_EQ(ParseChangeBuffer(Buffer({{3, in::kCreate, 0, "\xff\xfe.bin"}}))[0].name,
              "\xff\xfe.bin");
    // Cutting 3 bytes off the padding of "z" leaves its record incomplete. It is dropped, and the
    // whole record before it is still returned.
    bytes.resize(bytes.size() - 3);
    EXPECT_EQ(ParseChangeBuffer(bytes).size(), 1u);
}

}  // namespace
}  // namespace twinfold::panes
