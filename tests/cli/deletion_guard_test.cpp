// The big-deletion guard on the command line: an unattended sync or run holds its deletions back
// with its own exit status, a terminal asks (No the default), the limits and --force-delete
// change what counts, and `run N --approve-deletions` carries out what was held.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using testing::RunCli;
using testing::RunCliOnTerminal;
using testing::TempDir;

// The exit status these tests expect when a run holds its deletions back. The shown cases also use
// 0 for success, 2 for a rejected option and 3 for a declined prompt.
constexpr int kHeldBack = 5;

// Gathers only the bare file names directly inside `folder`, without recursing. A set makes
// comparisons independent of directory order. std::filesystem::directory_iterator throws if the
// folder cannot be opened.
std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class CliDeletionGuardTest : public ::testing::Test {
  protected:
    // Puts 20 files into the mirror dst/src that the source lacks, plus one new file in the
    // source. A sync of src into dst therefore plans 20 deletions of 20 entries and one copy.
    CliDeletionGuardTest() {
        for (int i = 0; i < 20; ++i)
            dir.WriteFile("dst/src/f" + std::to_string(i) + ".txt", "data", 1700000000);
        dir.WriteFile("src/new.txt", "new", 1700000000);
    }
    // Reads 20 before any run, 21 after the copy with every deletion held back, and 1 once all
    // deletions are carried out.
    size_t MirrorSize() const { return NamesIn(dir.Path("dst/src")).size(); }
    std::vector<std::string> Sync(std::vector<std::string> more) {
        // --lang English makes the expected English substrings in stdout match. The options of
        // each test are appended after it.
        std::vector<std::string> args{"sync", "src", "dst", "--lang", "English"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    TempDir dir;
    // Declared after `dir` because members are initialised in declaration order and this one calls
    // dir.Path. It points the run log (runs.jsonl) into the temporary folder.
    testing::ScopedEnv state{"XDG_STATE_HOME", dir.Path("state")};
};

TEST_F(CliDeletionGuardTest, AnUnattendedSyncCopiesButHoldsItsDeletionsBack) {
    // --yes runs unattended, so new.txt is copied while all 20 deletions wait.
    const CliResult held = RunCli(Sync({"--yes"}), dir.path());
    EXPECT_EQ(held.status, kHeldBack) << held.err;
    EXPECT_THAT(held.out, HasSubstr("20 deletions held back"));
    EXPECT_EQ(MirrorSize(), 21u);  // the new file came, nothing went
    EXPECT_TRUE(TempDir::Exists(dir.Path("dst/src/new.txt")));
    // The history log records the same outcome that the exit status reports.
    EXPECT_THAT(TempDir::ReadFile(dir.Path("state/velmor-twinfold/runs.jsonl")),
                HasSubstr("\"outcome\":\"deletions held back\""));

    // The dry run of an unattended run says the same, with the same status.
    const CliResult dry = RunCli(Sync({"--yes", "--dry-run"}), dir.path());
    // A dry run predicts the hold and returns the same status, but writes its message to stderr.
    EXPECT_EQ(dry.status, kHeldBack);
    EXPECT_THAT(dry.err, HasSubstr("would hold its deletions back"));
}

TEST_F(CliDeletionGuardTest, TheLimitsAndForceDecideWhatIsBig) {
    struct Case {
        std::vector<std::string> options;
        int status;
    };
    // 20 deletions of 20 entries.
    const Case cases[] = {
        {{"--max-delete", "21"}, 0},                        // fewer than the number
        {{"--max-delete", "100%"}, 0},                      // not more than all
        {{"--max-delete", "30", "--max-delete", "5%"}, 0},  // both given: the number rules
        {{"--max-delete", "5%"}, kHeldBack},
        {{"--max-delete", "abc"}, 2},
        {{"--max-delete", "101%"}, 2},
    };
    // Each case adds --yes and --dry-run, so the mirror stays at 20 between cases. Worked numbers:
    // 5% of 20 entries allows 1 deletion, so 20 is held. A limit of 21 or of 100% (20) lets 20
    // through.
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("--yes");
        options.push_back("--dry-run");
        // Streams the first --max-delete value so a failing case can be told apart.
        EXPECT_EQ(RunCli(Sync(options), dir.path()).status, c.status) << c.options[1];
    }
    EXPECT_EQ(MirrorSize(), 20u);
    // Without --dry-run, --force-delete ignores the guard: new.txt is copied and all 20 files go.
    const CliResult forced = RunCli(Sync({"--yes", "--force-delete"}), dir.path());
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(MirrorSize(), 1u);
}

TEST_F(CliDeletionGuardTest, ATerminalAsksWithTheListAndNoIsTheDefault) {
    // An empty answer takes the default No. The run then ends with 3 and copies nothing either, so
    // the mirror keeps exactly its 20 files.
    const CliResult declined = RunCliOnTerminal(Sync({}), dir.path(), "\n");
    EXPECT_EQ(declined.status, 3);
    EXPECT_THAT(declined.out, HasSubstr("This run would delete 20 of 20 entries of your backup"));
    // The prompt lists the paths it would delete; f7.txt is sampled from them.
    EXPECT_THAT(declined.out, HasSubstr(dir.Path("dst/src/f7.txt")));
    EXPECT_THAT(declined.out, HasSubstr("Delete them anyway?\r\n[y/N]"));
    EXPECT_EQ(MirrorSize(), 20u);

    // Two yes answers are fed. The run then ends with 0, leaving only new.txt.
    const CliResult confirmed = RunCliOnTerminal(Sync({}), dir.path(), "y\ny\n");
    EXPECT_EQ(confirmed.status, 0) << confirmed.out;
    EXPECT_EQ(MirrorSize(), 1u);
}

TEST_F(CliDeletionGuardTest, RunApproveDeletionsCarriesOutWhatWasHeld) {
    const std::string data = dir.Path("tasks.ofs");
    ASSERT_EQ(RunCli({"add", "src", "dst", "--time", "03:00", "--days", "daily", "--data", data},
                     dir.path())
                  .status,
              0);
    // The unattended run of the stored task behaves like `sync --yes`: it copies and holds back.
    const CliResult held = RunCli({"run", "1", "--yes", "--data", data}, dir.path());
    EXPECT_EQ(held.status, kHeldBack) << held.err;
    EXPECT_EQ(MirrorSize(), 21u);

    // f3.txt reappears in the source before approval. The approved run deletes only what is still
    // missing, so 19 files go and f3.txt stays.
    dir.WriteFile("src/f3.txt", "data", 1700000000);  // one came back: it stays
    const CliResult approved =
        RunCli({"run", "1", "--approve-deletions", "--data", data}, dir.path());
    EXPECT_EQ(approved.status, 0) << approved.err;
    EXPECT_EQ(NamesIn(dir.Path("dst/src")), (std::set<std::string>{"f3.txt", "new.txt"}));
    // --approve-deletions with --all is rejected with status 2.
    EXPECT_EQ(RunCli({"run", "--all", "--approve-deletions", "--data", data}, dir.path()).status,
              2);
}

}  // namespace
}  // namespace twinfold
