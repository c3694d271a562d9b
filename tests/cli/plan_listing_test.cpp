// `twinfold sync --dry-run --list | --json`: the whole plan, each entry with its action, why,
// sizes and times, and what --exclude leaves out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "cli/sync_folders.h"
#include "notify/json_line.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Fixed modification time shared by the fixture's files; changed.txt alone gets kTime + 10, so it
// is the only entry whose two sides differ in time.
constexpr int64_t kTime = 1700000000;

// Splits on '\n' only, without the newline, so each expected entry must match a whole line
// exactly; a final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The files go under "dst/src/..." and are expected at mirror + "/...", so mirror is the source's
// copy inside dst.
class PlanListingTest : public SyncFoldersTest {
  protected:
    // A tree with an entry of each kind: new, replaced for its time and for its bits alone,
    // deleted, and left out on each side (one with a name that is not UTF-8).
    PlanListingTest() {
        // Only in the source: listed as "new" with its 3 bytes.
        dir.WriteFile("src/new.txt", "abc", kTime);
        // The source side is 5 bytes and 10 seconds newer; the mirror side written next is 2
        // bytes. The listing reports it as replaced for "time", sizes 5 and 2.
        dir.WriteFile("src/changed.txt", "12345", kTime + 10);
        dir.WriteFile("dst/src/changed.txt", "12", kTime);
        // Both sides get the same bytes and time, and only the source's mode then becomes 0600, so
        // the mode alone makes it a "replace" for "attributes".
        const std::string bits = dir.WriteFile("src/bits.txt", "same", kTime);
        dir.WriteFile("dst/src/bits.txt", "same", kTime);
        chmod(bits.c_str(), 0600);
        // Only in the mirror: listed as "delete" with its 2 bytes.
        dir.WriteFile("dst/src/gone.txt", "xy", kTime);
        // The byte 0xFF makes the name invalid UTF-8; the listing shows it as \xFF, and *.tmp
        // leaves it out with its 3 source bytes.
        dir.WriteFile(std::string("src/n\xff.tmp"), "odd", kTime);
        // Only in the mirror but matching *.tmp: left out rather than deleted, with its 18 mirror
        // bytes.
        dir.WriteFile("dst/src/kept.tmp", "mirror's only copy", kTime);
    }
};

TEST_F(PlanListingTest, ListNamesEveryEntryWithItsActionSizeAndWhy) {
    const CliResult result =
        Sync({"--dry-run", "--list", "--exclude", "*.tmp", "--lang", "English"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // The summary counts the two .tmp entries, one from each side.
    for (const std::string& expected : {
             "new 3 " + mirror + "/new.txt",
             "replace 5 " + mirror + "/changed.txt (time)",
             "replace 4 " + mirror + "/bits.txt (attributes)",
             "delete 2 " + mirror + "/gone.txt",
             "left out 3 " + mirror + "/n\\xFF.tmp",
             "left out 18 " + mirror + "/kept.tmp",
             std::string("Left out by the patterns: 2"),
         }) {
        EXPECT_THAT(lines, ::testing::Contains(expected)) << result.out;
    }
    // gone.txt is still present after the dry run, although the plan deletes it.
    EXPECT_TRUE(TempDir::Exists(mirror + "/gone.txt")) << "a dry run changes nothing";
}

TEST_F(PlanListingTest, JsonLinesCarryBothSidesAndStayValidForOddNames) {
    // A comment line, an empty line and a CRLF ending. Since the odd .tmp name must come out as
    // "left-out", "*.tmp\r" still has to match.
    const std::string patterns =
        dir.WriteFile("patterns.txt", "# scratch files\n\n*.tmp\r\n", kTime);
    const CliResult result = Sync({"--dry-run", "--json", "--exclude-from", patterns});
    ASSERT_EQ(result.status, 0) << result.err;
    // Keyed by "path", so a repeated path would overwrite; the count of 6 below also proves the
    // six paths differ.
    std::map<std::string, JsonValue> byPath;
    for (const std::string& line : Lines(result.out)) {
        // Each output line must parse on its own: one JSON object per line.
        const std::optional<JsonValue> value = ReadJson(line);
        ASSERT_TRUE(value.has_value()) << "not JSON: " << line;
        byPath[(*value)["path"].Text()] = *value;
    }
    // Six entries: new, changed, bits, gone and the two left out.
    ASSERT_EQ(byPath.size(), 6u) << result.out;
    const JsonValue& changed = byPath[mirror + "/changed.txt"];
    EXPECT_EQ(changed["action"].Text(), "replace");
    EXPECT_EQ(changed["reason"].Text(), "time");
    EXPECT_EQ(changed["source_size"].Number(), 5);
    EXPECT_EQ(changed["mirror_size"].Number(), 2);
    EXPECT_EQ(changed["source_time"].Number(), kTime + 10);
    EXPECT_EQ(changed["mirror_time"].Number(), kTime);
    const JsonValue& gone = byPath[mirror + "/gone.txt"];
    EXPECT_EQ(gone["action"].Text(), "delete");
    EXPECT_EQ(gone["reason"].kind, JsonValue::Kind::Null);
    // A deleted entry has no source side, so its source fields are null.
    EXPECT_EQ(gone["source_size"].kind, JsonValue::Kind::Null);
    EXPECT_EQ(byPath[mirror + "/new.txt"]["action"].Text(), "new");
    EXPECT_EQ(byPath[mirror + "/bits.txt"]["reason"].Text(), "attributes");
    // The odd byte comes back as itself through the escape.
    const JsonValue& odd = byPath[mirror + std::string("/n\xff.tmp")];
    EXPECT_EQ(odd["action"].Text(), "left-out");
    EXPECT_EQ(odd["source_size"].Number(), 3);
    EXPECT_EQ(byPath[mirror + "/kept.tmp"]["mirror_size"].Number(), 18);
}

TEST_F(PlanListingTest, ExcludedCopiesStayThroughARealRunAndBadOptionsAreUsageErrors) {
    // A real run with the same exclusion keeps kept.tmp, which has no source, and never copies the
    // odd .tmp name. It still deletes gone.txt.
    const CliResult run = Sync({"--yes", "--exclude", "*.tmp"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TempDir::ReadFile(mirror + "/kept.tmp"), "mirror's only copy");
    EXPECT_FALSE(TempDir::Exists(mirror + std::string("/n\xff.tmp")));
    EXPECT_FALSE(TempDir::Exists(mirror + "/gone.txt"));

    // An --exclude-from file that cannot be read is a usage error (2), and the message names it.
    const CliResult unreadable = Sync({"--dry-run", "--exclude-from", dir.Path("no-such-file")});
    EXPECT_EQ(unreadable.status, 2);
    EXPECT_THAT(unreadable.err, HasSubstr("no-such-file"));
    // --list needs --dry-run, and --list with --json is refused as well.
    EXPECT_EQ(Sync({"--list"}).status, 2) << "--list goes with --dry-run";
    EXPECT_EQ(Sync({"--dry-run", "--list", "--json"}).status, 2);
}

}  // namespace
}  // namespace twinfold::testing
