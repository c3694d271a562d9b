#include "store/change_keeper.h"

#include <gtest/gtest.h>

#include <vector>

namespace twinfold {
namespace {

// The keeper saves each change once, tries a failed save again only after a new change, and
// never starts a save from inside one (a failing save's box turns the event loop meanwhile).
TEST(ChangeKeeper, SavesEachChangeOnceAndRetriesAFailureOnlyAfterTheNextChange) {
    ProgramState state;
    int saves = 0;
    bool succeed = true;
    ChangeKeeper* self = nullptr;
    ChangeKeeper keeper([&](ChangeKeeper::Tell) {
        ++saves;
        EXPECT_FALSE(self->KeepChanges(state));  // re-entered from the save's own box
        if (succeed) state.Modified = false;
        return succeed;
    });
    self = &keeper;

    EXPECT_TRUE(keeper.KeepChanges(state));  // nothing to save
    EXPECT_EQ(saves, 0);

    state.MarkModified();
    EXPECT_TRUE(keeper.KeepChanges(state));
    EXPECT_TRUE(keeper.KeepChanges(state));
    EXPECT_EQ(saves, 1);

    succeed = false;
    state.MarkModified();
    EXPECT_FALSE(keeper.KeepChanges(state));
    EXPECT_FALSE(keeper.Pending(state));
    EXPECT_FALSE(keeper.KeepChanges(state));
    EXPECT_EQ(saves, 2);

    state.MarkModified();  // the user changed something again: worth another try
    EXPECT_TRUE(keeper.Pending(state));
    succeed = true;
    EXPECT_TRUE(keeper.KeepChanges(state));
    EXPECT_EQ(saves, 3);
    EXPECT_FALSE(state.Modified);
}

// After a failed save (a full disk) the keeper tries again quietly once the retry pause is over,
// so room made later saves the change without the user doing anything. The session's end tries
// once more at once; if that fails too, the unsaved state goes to the recovery file.
TEST(ChangeKeeper, RetriesAFailedSaveQuietlyAndKeepsARecoveryAtTheEnd) {
    ProgramState state;
    int64_t now = 0;
    bool succeed = false;
    std::vector<ChangeKeeper::Tell> tries;
    int recoveries = 0;
    ChangeKeeper keeper(
        [&](ChangeKeeper::Tell tell) {
            tries.push_back(tell);
            if (succeed) state.Modified = false;
            return succeed;
        },
        [&] {
            ++recoveries;
            return true;
        },
        [&] { return now; });

    state.MarkModified();
    EXPECT_FALSE(keeper.KeepChanges(state));
    now += ChangeKeeper::kRetryMs - 1;
    EXPECT_FALSE(keeper.Pending(state));
    now += 1;
    EXPECT_TRUE(keeper.Pending(state));
    EXPECT_FALSE(keeper.KeepChanges(state));
    // Room is made: the next retry saves.
    succeed = true;
    now += ChangeKeeper::kRetryMs;
    EXPECT_TRUE(keeper.KeepChanges(state));
    const std::vector<ChangeKeeper::Tell> expected = {
        ChangeKeeper::Tell::User, ChangeKeeper::Tell::Nobody, ChangeKeeper::Tell::Nobody};
    EXPECT_EQ(tries, expected);
    EXPECT_TRUE(keeper.FinalSave(state));  // nothing unsaved: nothing written
    EXPECT_EQ(recoveries, 0);

    // The session ends right after a failure: one more try, then the recovery file.
    succeed = false;
    state.MarkModified();
    EXPECT_FALSE(keeper.KeepChanges(state));
    tries.clear();
    EXPECT_FALSE(keeper.FinalSave(state));
    EXPECT_EQ(tries, std::vector<ChangeKeeper::Tell>{ChangeKeeper::Tell::Nobody});
    EXPECT_EQ(recoveries, 1);
    EXPECT_TRUE(keeper.RecoveryWritten());
    EXPECT_TRUE(state.Modified);

    // At the end the data file is saved when it can be; no recovery is written then.
    succeed = true;
    EXPECT_TRUE(keeper.FinalSave(state));
    EXPECT_EQ(recoveries, 1);
}

}  // namespace
}  // namespace twinfold
