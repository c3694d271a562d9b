// What mirror entries keep besides their contents (bits, owners, extended attributes and ACLs,
// folder times), special files only the mirror has, and read-only mirror folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>

#include "engine/run_report.h"
#include "engine_fixture.h"
#include "support/as_user.h"
#include "support/extended_attributes.h"
#include "tree_differences.h"

namespace twinfold::testing {
namespace {

using ::testing::IsEmpty;

struct stat Stat(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}

// ctime of every entry of the tree: a run that changes nothing leaves them all.
std::map<std::string, int64_t> ChangeTimes(const std::string& top) {
    std::map<std::string, int64_t> out;
    const std::function<void(const std::string&)> walk = [&](const std::string& path) {
        const struct stat st = Stat(path);
        out[path] = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        if (!S_ISDIR(st.st_mode)) return;
        for (const std::string& name : NamesIn(path)) walk(path + "/" + name);
    };
    walk(top);
    return out;
}

class AttributeTest : public EngineTest {
  public:
    // A run that leaves no failure and a mirror equal to the source; then a fresh analysis
    // plans nothing and a second run touches nothing.
    void RunAndSettle(const TreeDifferenceOptions& options = {}) {
        Run();
        EXPECT_THAT(ui.FailedPaths(), IsEmpty());
        EXPECT_THAT(TreeDifferences(src, mirror, options), IsEmpty());
        const auto before = ChangeTimes(mirror);
        NewTask();
        Analyse();
        EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
        Run();
        EXPECT_EQ(ChangeTimes(mirror), before) << "a second run changed the mirror";
    }

    // A small tree with a subfolder, a file and a link, mirrored once.
    void Mirrored() {
        Src("a/f.txt", "contents");
        Src("a/b/g.txt", "more");
        dir.MakeLink("src/a/link", "f.txt");
        TempDir::SetMtime(src + "/a/b", kTime - 100);
        TempDir::SetMtime(src + "/a", kTime - 200);
        TempDir::SetMtime(src, kTime - 300);
        RunAndSettle();
    }
};

// Folders of the mirror take their source folder's time once their entries are done, the
// mirror folder itself included, also when a run writes into them.
TEST_F(AttributeTest, FolderTimesAreTheSourcesDeepestFirst) {
    Mirrored();
    EXPECT_EQ(Stat(mirror + "/a/b").st_mtim.tv_sec, kTime - 100);
    EXPECT_EQ(Stat(mirror + "/a").st_mtim.tv_sec, kTime - 200);
    EXPECT_EQ(Stat(mirror).st_mtim.tv_sec, kTime - 300);

    Src("a/b/new.txt", "new");
    TempDir::SetMtime(src + "/a/b", kTime - 50);
    Mir("a/extra.txt", "extra");  // touches the mirror's a
    NewTask();
    RunAndSettle();
    EXPECT_EQ(Stat(mirror + "/a/b").st_mtim.tv_sec, kTime - 50);
    EXPECT_EQ(Stat(mirror + "/a").st_mtim.tv_sec, kTime - 200);
}

struct AttributeCase {
    const char* what;
    bool needsRoot;
    std::function<void(AttributeTest&)> change;
};

class AttributeOnlyChange : public AttributeTest,
                            public ::testing::WithParamInterface<AttributeCase> {};

// A change of an entry's attributes alone is fixed in place: nothing is counted or copied.
TEST_P(AttributeOnlyChange, IsFixedWithoutACopy) {
    if (GetParam().needsRoot && geteuid() != 0) GTEST_SKIP() << "owners need root";
    Mirrored();
    const ino_t file = Stat(mirror + "/a/f.txt").st_ino;
    GetParam().change(*this);
    NewTask();
    Analyse();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "planned as a copy";
    NewTask();
    RunAndSettle();
    EXPECT_EQ(Stat(mirror + "/a/f.txt").st_ino, file) << "copied again";
}

const std::string kUserAcl = ReadAccessFor1234();

INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeOnlyChange,
    ::testing::Values(
        AttributeCase{"folder time", false,
                      [](AttributeTest& t) { TempDir::SetMtime(t.src + "/a/b", kTime - 7); }},
        AttributeCase{"folder time within its two seconds", false,
                      [](AttributeTest& t) { TempDir::SetMtime(t.src + "/a/b", kTime - 99); }},
        AttributeCase{"folder time by nanoseconds", false,
                      [](AttributeTest& t) { TempDir::SetMtime(t.src + "/a", kTime - 200, 5); }},
        AttributeCase{"mirror folder time", false,
                      [](AttributeTest& t) { TempDir::SetMtime(t.mirror + "/a", kTime); }},
        AttributeCase{"top folder time", false,
                      [](AttributeTest& t) { TempDir::SetMtime(t.src, kTime - 9); }},
        AttributeCase{"folder bits", false,
                      [](AttributeTest& t) {
                          TempDir::SetMode(t.src + "/a", 0750);
                          TempDir::SetMtime(t.src + "/a", kTime - 200);
                      }},
        AttributeCase{"mirror folder bits", false,
                      [](AttributeTest& t) { TempDir::SetMode(t.mirror + "/a/b", 0700); }},
        AttributeCase{"file attribute added", false,
                      [](AttributeTest& t) { SetAttribute(t.src + "/a/f.txt", "user.tag", "1"); }},
        AttributeCase{
            "mirror attribute extra", false,
            [](AttributeTest& t) { SetAttribute(t.mirror + "/a/f.txt", "user.stray", "x"); }},
        AttributeCase{"folder attribute", false,
                      [](AttributeTest& t) {
                          SetAttribute(t.src + "/a", "user.tag", "folder");
                          TempDir::SetMtime(t.src + "/a", kTime - 200);
                      }},
        AttributeCase{"file ACL", false,
                      [](AttributeTest& t) {
                          SetAttribute(t.src + "/a/f.txt", "system.posix_acl_access", kUserAcl);
                      }},
        AttributeCase{
            "trusted attribute", true,
            [](AttributeTest& t) { SetAttribute(t.src + "/a/f.txt", "trusted.tag", "root's"); }},
        AttributeCase{"file owner", true,
                      [](AttributeTest& t) { lchown((t.src + "/a/f.txt").c_str(), 1234, 1234); }},
        AttributeCase{"folder owner", true,
                      [](AttributeTest& t) { lchown((t.src + "/a/b").c_str(), 1234, 1235); }},
        AttributeCase{"link owner", true,
                      [](AttributeTest& t) { lchown((t.src + "/a/link").c_str(), 1234, 1234); }}),
    CaseName());

// New entries arrive with their attributes, through the platform copy and the folder setter.
TEST_F(AttributeTest, NewEntriesArriveWithTheirAttributes) {
    SetAttribute(Src("f.txt"), "user.tag", "file");
    SetAttribute(Src("big.bin", std::string(kLargeFileBytes, 'b')), "user.tag", "large");
    SetAttribute(dir.MakeFolder("src/d"), "system.posix_acl_default", kUserAcl);
    SetAttribute(src + "/d", "user.tag", "folder");
    TempDir::SetMode(Src("d/x.sh", "x"), 0750);
    if (geteuid() == 0) lchown((src + "/d/x.sh").c_str(), 1234, 1234);
    TempDir::SetMtime(src + "/d", kTime);
    RunAndSettle();
}

// A mirror folder with a default ACL hands it to every file made there; new and replaced
// files get exactly their sources' ACL, or none, in the same run.
TEST_F(AttributeTest, NewFilesDropTheAclTheirMirrorFolderHandsThem) {
    Src("d/new.txt", "new");
    Src("d/changed.txt", "after");
    SetAttribute(Src("d/own-acl.txt", "acl"), "system.posix_acl_access", kUserAcl);
    Src("d/big.bin", std::string(kLargeFileBytes, 'b'));
    Mir("d/changed.txt", "before", kTime - 60);
    SetAttribute(mirror + "/d", "system.posix_acl_default", kUserAcl);
    TempDir::SetMtime(src + "/d", kTime);
    RunAndSettle();
    for (const char* name : {"new.txt", "changed.txt", "big.bin"}) {
        EXPECT_EQ(AttributeOf(mirror + "/d/" + name, "system.posix_acl_access"), "(none)") << name;
    }
    EXPECT_EQ(AttributeOf(mirror + "/d/own-acl.txt", "system.posix_acl_access"), kUserAcl);
}

// As an ordinary user, whom the kernel asks for the owner's rights before it reads or sets a
// user attribute: read-only entries with attributes and ACLs settle in one run, and stay.
struct UserAttributeCase {
    const char* what;
    std::function<void(AttributeTest&)> prepare;
};

class UserAttributes : public AttributeTest,
                       public ::testing::WithParamInterface<UserAttributeCase> {};

TEST_P(UserAttributes, SettleInOneRunAsAnOrdinaryUser) {
    if (!CanRunAsUser()) GTEST_SKIP() << kRunAsUserNeedsRoot;
    Src("keep.txt", "keep");
    GetParam().prepare(*this);
    const std::string result = RunAsUser(dir.path(), [this] {
        std::string wrong;
        TreeDifferenceOptions options;
        options.owners = false;
        for (int run = 1; run <= 2; ++run) {
            NewTask();
            ui.failures.clear();
            Run();
            for (const std::string& path : ui.FailedPaths()) {
                wrong += "run " + std::to_string(run) + " failed: " + path + "\n";
            }
            for (const std::string& line : TreeDifferences(src, mirror, options)) {
                wrong += "run " + std::to_string(run) + ": " + line + "\n";
            }
        }
        return wrong;
    });
    EXPECT_EQ(result, "");
}

// An entry with an ACL and a user attribute, then the bits.
void Decorate(const std::string& path, uint32_t bits) {
    SetAttribute(path, "user.tag", "kept");
    SetAttribute(path, "system.posix_acl_access", kUserAcl);
    TempDir::SetMode(path, bits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserAttributes,
    ::testing::Values(UserAttributeCase{"new read-only file",
                                        [](AttributeTest& t) {
                                            Decorate(t.Src("f.txt", "f"), 0444);
                                        }},
                      UserAttributeCase{"new read-only folder",
                                        [](AttributeTest& t) {
                                            t.Src("d/inner.txt", "i");
                                            Decorate(t.src + "/d", 0555);
                                            TempDir::SetMtime(t.src + "/d", kTime);
                                        }},
                      UserAttributeCase{"read-only file fixed in place",
                                        [](AttributeTest& t) {
                                            Decorate(t.Src("f.txt", "f"), 0444);
                                            TempDir::SetMode(t.Mir("f.txt", "f"), 0444);
                                        }},
                      UserAttributeCase{"mirror file without rights, with an attribute",
                                        [](AttributeTest& t) {
                                            t.Src("f.txt", "f");
                                            SetAttribute(t.Mir("f.txt", "f"), "user.stray", "x");
                                            TempDir::SetMode(t.mirror + "/f.txt", 0000);
                                        }}),
    CaseName());

// FIFOs, sockets and devices: never copied from the source, deleted from the mirror like any
// extra entry, also where a source file of the same name takes their place.
TEST_F(AttributeTest, SpecialFilesOnlyInTheMirrorAreDeleted) {
    Src("keep.txt", "k");
    Src("sub/same", "a file now");
    dir.MakeFifo("src/pipe-in-source");
    dir.MakeFifo("dst/src/pipe");
    dir.MakeFifo("dst/src/sub/same");
    dir.MakeFifo("dst/src/sub/deeper");
    const std::string socketPath = dir.MakeFolder("dst/src/sub") + "/socket";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
    if (geteuid() == 0) {
        ASSERT_EQ(mknod((mirror + "/null-device").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    }
    Analyse();
    EXPECT_EQ(task->kud, geteuid() == 0 ? 5 : 4);
    NewTask();
    TreeDifferenceOptions options;
    options.skipSpecial = true;
    RunAndSettle(options);
    EXPECT_EQ(NamesIn(mirror), (std::set<std::string>{"keep.txt", "sub"}));
    EXPECT_EQ(NamesIn(mirror + "/sub"), std::set<std::string>{"same"});
    EXPECT_EQ(TempDir::ReadFile(mirror + "/sub/same"), "a file now");
}

// As an ordinary user: mirror folders that lost their owner's write or search right, and a
// read-only source folder, settle in one run with the source's bits.
struct ReadOnlyCase {
    const char* what;
    uint32_t sourceBits;
    uint32_t mirrorBits;
};

class ReadOnlyMirrorFolder : public AttributeTest,
                             public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyMirrorFolder, SettlesAsAnOrdinaryUser) {
    if (!CanRunAsUser()) GTEST_SKIP() << kRunAsUserNeedsRoot;
    Src("a/keep.txt", "keep");
    Src("a/new.txt", "new");
    Src("a/changed.txt", "after", kTime);
    Src("a/inner/deep.txt", "deep");
    Mir("a/keep.txt", "keep");
    Mir("a/old.txt", "old");
    Mir("a/changed.txt", "before", kTime - 60);
    Mir("a/inner/gone.txt", "gone");
    TempDir::SetMode(mirror + "/a/inner", GetParam().mirrorBits);
    TempDir::SetMode(mirror + "/a", GetParam().mirrorBits);
    TempDir::SetMode(src + "/a", GetParam().sourceBits);
    const std::string result = RunAsUser(dir.path(), [this] {
        std::string wrong;
        Run();
        for (const std::string& path : ui.FailedPaths()) wrong += "failed: " + path + "\n";
        TreeDifferenceOptions options;
        options.owners = false;
        for (const std::string& line : TreeDifferences(src, mirror, options)) {
            wrong += line + "\n";
        }
        NewTask();
        Analyse();
        if (Counts() != std::array<int64_t, 6>{}) wrong += "a second run has work\n";
        return wrong;
    });
    TempDir::SetMode(src + "/a", 0755);
    EXPECT_EQ(result, "");
    EXPECT_EQ(Stat(mirror + "/a").st_mode & 07777, GetParam().sourceBits);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnlyMirrorFolder,
                         ::testing::Values(ReadOnlyCase{"mirror 555", 0755, 0555},
                                           ReadOnlyCase{"mirror 000", 0755, 0000},
                                           ReadOnlyCase{"source and mirror 555", 0555, 0555}),
                         CaseName());

// A run over a broken drive keeps the first failures with their reasons and counts the rest.
TEST(FailureLogTest, KeepsTheFirstTenThousandAndCountsTheRest) {
    FailureLog log;
    for (int i = 0; i < 10003; ++i) log.Add({FailedAction::Copy, std::to_string(i), "why"});
    RunOutcome outcome;
    outcome.AddFailures({{FailedAction::ReadFolder, "analysis", "why"}});
    log.MoveInto(outcome);
    ASSERT_EQ(outcome.failures.size(), kKeptFailures);
    EXPECT_EQ(outcome.failures.front().path, "analysis");
    EXPECT_EQ(outcome.failures.back().path, "9998");
    EXPECT_EQ(outcome.FailureCount(), 10004);
    log.MoveInto(outcome);  // the log started afresh
    EXPECT_EQ(outcome.FailureCount(), 10004);
}

}  // namespace
}  // namespace twinfold::testing
