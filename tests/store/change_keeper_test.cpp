#include "store/change_keeper.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

// The keeper saves each change once, tries a failed save again only after a new change, and
// never starts a save from inside one (a failing save's box turns the event loop meanwhile).
TEST(ChangeKeeper, SavesEachChangeOnceAndRetriesAFailureOnlyAfterTheNextChange) {
    ProgramState state;
    int saves = 0;
    bool succeed = true;
    ChangeKeeper* self = nullptr;
    ChangeKeeper keeper([&] {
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

}  // namespace
}  // namespace twinfold
