/*
 * Checks that task validation refuses a bad source or destination with the language row of the
 * first failing check, and that a refusal sets the faulty side's size to -1, plans nothing and
 * leaves the mirror folder as it was. Each RefusalCase breaks the fixture or the task in its setUp
 * before Analyse runs. Separate tests weigh the free space against the bytes a run would write,
 * and check where files-only mode may write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;

// One refusal: setUp spoils the fixture or the task, and the message must contain the language
// text of row.
struct RefusalCase {
    const char* what;
    std::function<void(EngineTest&, AListZadan&)> setUp;
    int row;             // the message row expected
    // Picks which size field must come back as -1; the other side's size is not checked.
    bool sourceAtFault;  // SizeO -1 (else SizeK -1)
};

// Lets gtest name a failing case by its description instead of dumping the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

class ValidationTest : public EngineTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ValidationTest, RefusesWithTheRowOfTheFirstFailingCheck) {
    const RefusalCase& c = GetParam();
    c.setUp(*this, *task);
    // Taken before Analyse so the last check can show that a refusal neither creates nor removes
    // the mirror.
    const bool mirrorWasThere = TempDir::Exists(mirror);
    Analyse();
    EXPECT_THAT(message, HasSubstr(state.Language.LangText(c.row))) << c.what;
    EXPECT_EQ(c.sourceAtFault ? task->SizeO : task->SizeK, -1) << c.what;
    // A refused task plans nothing, so kud, kei and kzm must all stay zero.
    EXPECT_EQ(task->kud + task->kei + task->kzm, 0);
    EXPECT_EQ(TempDir::Exists(mirror), mirrorWasThere) << "nothing on disk changes when refused";
}

INSTANTIATE_TEST_SUITE_P(
    Checks, ValidationTest,
    ::testing::Values(
        RefusalCase{"relative source", [](EngineTest&, AListZadan& t) { t.Otkuda = "src"; }, 118,
                    true},
        RefusalCase{"source ending in ..",
                    [](EngineTest& e, AListZadan& t) { t.Otkuda = e.src + "/.."; }, 118, true},
        RefusalCase{"no destination", [](EngineTest&, AListZadan& t) { t.Kuda = ""; }, 119, false},
        RefusalCase{"destination file system silent",
                    [](EngineTest& e, AListZadan&) { e.fs.Fail(FsOp::FreeSpace, e.dst, EIO); }, 120,
                    false},
        RefusalCase{"missing source",
                    [](EngineTest& e, AListZadan& t) { t.Otkuda = e.dir.Path("gone"); }, 121, true},
        RefusalCase{
            "source is a link",
            [](EngineTest& e, AListZadan& t) { t.Otkuda = e.dir.MakeLink("linked", e.src); }, 121,
            true},
        RefusalCase{"destination is the source's parent",
                    [](EngineTest& e, AListZadan& t) { t.Kuda = e.dir.path(); }, 122, false},
        RefusalCase{"mirror inside the source",
                    [](EngineTest& e, AListZadan& t) { t.Kuda = e.dir.MakeFolder("src/bk"); }, 122,
                    false},
        RefusalCase{"source inside the mirror",
                    [](EngineTest& e, AListZadan& t) {
                        // The mirror takes the source's last name, as dst/src for src, so here it
                        // would be dst/inner, a folder that holds the source itself.
                        t.Otkuda = e.dir.MakeFolder("dst/inner/x/inner");
                        t.Kuda = e.dst;
                    },
                    122, false},
        RefusalCase{"root as source", [](EngineTest&, AListZadan& t) { t.Otkuda = "/"; }, 122,
                    false},
        RefusalCase{"no room even for the margin",
                    [](EngineTest& e, AListZadan&) { e.fs.SetFreeSpace(kFreeSpaceMargin); }, 123,
                    false},
        RefusalCase{"mirror place held by a link",
                    [](EngineTest& e, AListZadan&) {
                        // A link already sits at dst/src, the mirror's own place, pointing to
                        // another folder; this is refused with row 125, not followed.
                        e.dir.MakeLink("dst/src", e.dir.MakeFolder("elsewhere"));
                    },
                    125, false},
        RefusalCase{"destination below a file",
                    [](EngineTest& e, AListZadan& t) {
                        // The destination runs through a regular file, so no mirror folder can be
                        // made under it.
                        t.Kuda = e.dir.WriteFile("plain.txt", "x") + "/backup";
                    },
                    125, false},
        RefusalCase{
            "mirror cannot be created",
            [](EngineTest& e, AListZadan&) { e.fs.Fail(FsOp::MakeFolder, e.dst + "/src", EACCES); },
            125, false}),
    CaseName());

// leastFree is the exact threshold: one byte less must be refused, that amount accepted.
struct SpaceCase {
    const char* what;
    std::function<void(Settings&)> set;
    int64_t leastFree;  // the smallest free space accepted
};

// The source holds 5000 new and 3000 changed bytes, so 8000 are to be written; extra.bin exists
// only in the mirror and is to be deleted. The old 3 bytes of changed.bin are not subtracted in
// any case, so a replaced file frees nothing.
TEST_F(ValidationTest, FreeSpaceIsWeighedAgainstTheBytesToWriteLessThoseDeletedFirst) {
    Src("new.bin", std::string(5000, 'n'));
    Mir("changed.bin", "old");
    Src("changed.bin", std::string(3000, 'c'));
    Mir("extra.bin", std::string(100000, 'x'));
    const SpaceCase cases[] = {
        // The delete step runs first: 100000 bytes gone for good make room for 8000.
        {"deleting for good", [](Settings&) {}, 8000 - 100000 + kFreeSpaceMargin + 1},
        // A Trash lies on the same file system and frees nothing.
        {"to the Trash", [](Settings& s) { s.UseRecycleBin = true; }, 8000 + kFreeSpaceMargin + 1},
        {"deleting switched off", [](Settings& s) { s.NoDelete = true; },
         8000 + kFreeSpaceMargin + 1},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are reset each round so a flag from the previous case does not carry over.
        state.settings = Settings();
        c.set(state.settings);

        // One byte short of the threshold must give row 124.
        fs.SetFreeSpace(c.leastFree - 1);
        Analyse();
        EXPECT_THAT(message, HasSubstr(state.Language.LangText(124)));
        EXPECT_EQ(task->kei + task->kzm + task->kud, 0);
        EXPECT_EQ(state.progress.Total(), 0) << "refused bytes leave the progress total";

        // Exactly the threshold is accepted; in the first case 8000 - 100000 makes it the margin
        // plus one minus 92000, which clamps nowhere here.
        fs.SetFreeSpace(c.leastFree);
        Analyse();
        EXPECT_EQ(message, "");
        // 5000 + 3000: the new file and the changed file, whatever is deleted.
        EXPECT_EQ(task->keiRzm + task->kzmRzm, 8000);
    }
}

// In files-only mode the source's parent is accepted because the files land beside the source
// folder, but a folder inside the source is refused with row 122.
TEST_F(ValidationTest, FilesOnlyModeMayWriteNextToTheSourceButNotIntoIt) {
    state.settings.CopyOnlyFiles = true;
    std::string reason;
    task->Kuda = dir.path();  // the source's parent: its files go beside it
    EXPECT_TRUE(ValidateTask(ctx, *task, reason)) << reason;
    task->Kuda = dir.MakeFolder("src/flat");
    EXPECT_FALSE(ValidateTask(ctx, *task, reason));
    EXPECT_EQ(reason, state.Language.LangText(122));
}

}  // namespace
}  // namespace twinfold::testing
