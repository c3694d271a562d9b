/*
 * Tests MirrorIdentities, which keeps an identity string for a pair of paths under a state folder.
 * Recorded reports a pair it does not hold as success with an empty optional, and Remember stores
 * a pair that a later Recorded finds. The failure cases each break one part of the folder, then
 * run both calls in a forked child, so a blocking open on a FIFO can only stall that child.
 */
#include "store/mirror_identities.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::TempDir;

TEST(MirrorIdentities, APairIsRememberedAndFoundAgain) {
    TempDir dir;
    const MirrorIdentities identities(dir.Path("state/velmor-twinfold"));
    std::optional<std::string> found;
    std::string where;
    // Nothing is stored yet, so the lookup succeeds and leaves found empty rather than failing.
    ASSERT_TRUE(identities.Recorded("/a", "/b", found, where).ok());
    EXPECT_FALSE(found.has_value());
    ASSERT_TRUE(identities.Remember("/a", "/b", "uuid:1", where).ok());
    ASSERT_TRUE(identities.Recorded("/a", "/b", found, where).ok());
    EXPECT_EQ(found, "uuid:1");
}

// A memory that cannot be read or written fails, naming what failed, instead of passing for
// one that holds nothing; and what cannot be read is never written over. A FIFO is never
// waited on.
TEST(MirrorIdentities, WhatCannotBeUsedFailsNamingIt) {
    struct Case {
        const char* what;
        std::function<void(TempDir&)> make;
        const char* named;
        const char* reason;
    };
    const Case cases[] = {
        {"a file in place of the folder", [](TempDir& d) { d.WriteFile("velmor-twinfold", "x"); },
         "velmor-twinfold", "Not a directory"},
        {"a FIFO in place of the file",
         [](TempDir& d) { d.MakeFifo("velmor-twinfold/mirrors.jsonl"); },
         "velmor-twinfold/mirrors.jsonl", "Not a regular file"},
        {"a folder in place of the file",
         [](TempDir& d) { d.MakeFolder("velmor-twinfold/mirrors.jsonl"); },
         "velmor-twinfold/mirrors.jsonl", "Is a directory"},
        {"a FIFO in place of the lock",
         [](TempDir& d) { d.MakeFifo("velmor-twinfold/mirrors.jsonl.lock"); },
         "velmor-twinfold/mirrors.jsonl.lock", "Not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        c.make(dir);
        const MirrorIdentities identities(dir.Path("velmor-twinfold"));
        // The calls run in a child because opening a FIFO can block; the parent only judges the
        // exit status.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            alarm(20);  // a hang ends the child, and fails the test, rather than hanging it
            std::optional<std::string> found;
            std::string readWhere, keptWhere;
            const platform::Status read = identities.Recorded("/a", "/b", found, readWhere);
            const platform::Status kept = identities.Remember("/a", "/b", "uuid:1", keptWhere);
            // Both calls must report, in their where argument, the same path: the one this case
            // broke.
            const bool named = readWhere == dir.Path(c.named) && keptWhere == readWhere;
            // Exit 0 only when the read fails with this case's exact reason text and the write
            // fails as well.
            _exit(!read.ok() && read.Message() == c.reason && !kept.ok() && named ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by the alarm's SIGALRM did not exit, so WIFEXITED is false and the test
        // reports a hang.
        ASSERT_TRUE(WIFEXITED(status)) << "hung";
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The broken entry is still in place after the failed Remember.
        EXPECT_TRUE(TempDir::Exists(dir.Path(c.named)));
    }
}

}  // namespace
}  // namespace twinfold
