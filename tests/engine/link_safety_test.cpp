// No write and no delete of a run reaches outside the mirror, whatever links it meets there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "engine_fixture.h"
#include "support/scoped_env.h"

namespace twinfold::testing {
namespace {

class LinkSafetyTest : public EngineTest {
  protected:
    LinkSafetyTest() {
        outside = dir.MakeFolder("outside");
        dir.WriteFile("outside/victim.txt", "precious", kTime);
    }
    void ExpectOutsideUntouched() {
        EXPECT_EQ(TempDir::ReadFile(outside + "/victim.txt"), "precious");
        EXPECT_FALSE(TempDir::Exists(outside + "/new.txt"));
    }
    std::string outside;
};

TEST_F(LinkSafetyTest, ExtraLinkInTheMirrorIsRemovedNotFollowed) {
    dir.MakeLink("dst/src/sub", outside);
    Run();
    EXPECT_EQ(task->kud, 1);
    EXPECT_FALSE(TempDir::Exists(mirror + "/sub"));
    ExpectOutsideUntouched();
}

TEST_F(LinkSafetyTest, LinkWhereTheSourceHasAFolderIsNeverWrittenThrough) {
    Src("sub/new.txt", "n");
    Src("sub/victim.txt", "other");
    dir.MakeLink("dst/src/sub", outside);
    // Without deleting, the link stays and blocks the folder, which is reported.
    state.settings.NoDelete = true;
    Run();
    ExpectOutsideUntouched();
    EXPECT_FALSE(ui.failures.empty()) << "the blocked folder is reported";
    // Otherwise the link itself goes and the folder takes its place.
    state.settings.NoDelete = false;
    Run();
    ExpectOutsideUntouched();
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/victim.txt"), "other");
}

TEST_F(LinkSafetyTest, FolderSwappedForALinkAfterTheScanIsNotEntered) {
    ScopedEnv home("HOME", dir.MakeFolder("home"));
    ScopedEnv data("XDG_DATA_HOME", dir.MakeFolder("home/.local/share"));
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleting");
        TempDir::RemoveTree(mirror);
        TempDir::RemoveTree(src + "/sub");
        Src("sub/new.txt", "n");
        Src("sub/changed.txt", "new");
        Mir("sub/victim.txt", "mirror's own");
        Mir("sub/changed.txt", "old", kTime - 60);
        dir.WriteFile("outside/changed.txt", "outside's own", kTime - 60);
        Mir("extra/victim.txt", "x");
        state.settings.UseRecycleBin = toTrash;
        NewTask();
        Analyse();
        ASSERT_EQ(task->kud, 3);

        // Between the listing and the run, the mirror's folders become links to elsewhere.
        ASSERT_EQ(std::rename((mirror + "/sub").c_str(), dir.Path("moved").c_str()), 0);
        dir.MakeLink("dst/src/sub", outside);
        TempDir::RemoveTree(mirror + "/extra");
        dir.MakeLink("dst/src/extra", outside);
        state.SyncRunning = true;
        ExecuteTask(ctx, *task);
        ui.RunQueuedCalls();

        ExpectOutsideUntouched();
        EXPECT_EQ(TempDir::ReadFile(outside + "/changed.txt"), "outside's own");
        TempDir::RemoveTree(dir.Path("moved"));
    }
}

}  // namespace
}  // namespace twinfold::testing
