// Verified copies: a copy the drive does not keep as written is caught every time, the old
// mirror file stays byte for byte and the run reports it; a source that changes during the
// copy is told apart from a bad copy.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>

#include "engine_fixture.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kOld = "old contents of the mirror";

struct VerifyCase {
    const char* what;
    int corruptions;     // copies whose written bytes are broken before they are read back
    int sourceChanges;   // copies during which the source is rewritten, its time put back
    int expectedWrites;  // copies written in all
    bool expectFailure;
    const char* expectedReason;  // part of the failure's reason
    bool failureInSource;
};

class VerifyCopies : public EngineTest, public ::testing::WithParamInterface<VerifyCase> {
  public:
    VerifyCopies() { state.settings.VerifyCopies = true; }
};

TEST_P(VerifyCopies, BadCopiesAreCaughtAndChangingSourcesToldApart) {
    const VerifyCase& c = GetParam();
    const std::string contents = std::string(kLargeFileBytes + 3, 'n');
    const std::string source = Src("f.bin", contents, kTime);
    Mir("f.bin", kOld, kTime - 60);
    std::atomic<int> writes{0};
    std::string lastSource = contents;
    fs.OnCopyWritten([&](int fd) {
        const int write = ++writes;
        if (write <= c.corruptions) pwrite(fd, "#", 1, 7);
        if (write <= c.sourceChanges) {
            lastSource.assign(lastSource.size(), static_cast<char>('a' + write));
            std::ofstream(source, std::ios::binary | std::ios::trunc) << lastSource;
            TempDir::SetMtime(source, kTime);
        }
    });
    Run();
    EXPECT_EQ(writes.load(), c.expectedWrites);
    if (c.expectFailure) {
        ASSERT_EQ(ui.failures.size(), 1u);
        EXPECT_EQ(ui.failures[0].path, c.failureInSource ? source : mirror + "/f.bin");
        EXPECT_THAT(ui.failures[0].reason, HasSubstr(c.expectedReason));
        if (c.failureInSource) {
            EXPECT_THAT(ui.failures[0].reason, Not(HasSubstr("копия не читается")));
        }
        EXPECT_EQ(TempDir::ReadFile(mirror + "/f.bin"), kOld) << "the old mirror file stays";
        EXPECT_EQ(NamesIn(mirror), std::set<std::string>{"f.bin"}) << "no temporary left";
    } else {
        EXPECT_THAT(ui.FailedPaths(), IsEmpty());
        EXPECT_EQ(TempDir::ReadFile(mirror + "/f.bin"), lastSource);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyCopies,
    ::testing::Values(VerifyCase{"good copy", 0, 0, 1, false, "", false},
                      VerifyCase{"broken once, copied again", 1, 0, 2, false, "", false},
                      VerifyCase{"broken every time", 100, 0, 2, true,
                                 "копия не читается так, как была записана", false},
                      VerifyCase{"source changed once", 1, 1, 2, false, "", false},
                      // A source that keeps changing is the source's failure, not a bad copy.
                      VerifyCase{"source keeps changing", 100, 100, 3, true, "", true}),
    CaseName());

// A new file whose every copy reads back wrong is not left in the mirror, and the drive's way
// of reading back is known for the run's notice.
TEST_F(EngineTest, ANewFileThatNeverReadsBackIsNotLeftInTheMirror) {
    state.settings.VerifyCopies = true;
    Src("keep.txt", "kept");
    Src("new.txt", "new file");
    fs.OnCopyWritten([](int fd) {
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size == 8) pwrite(fd, "#", 1, 0);
    });
    Run();
    EXPECT_EQ(ui.FailedPaths(), std::vector<std::string>{mirror + "/new.txt"});
    EXPECT_EQ(NamesIn(mirror), std::set<std::string>{"keep.txt"});
    EXPECT_NE(fs.ReadBackWayOf(mirror), platform::ReadBackWay::None);
}

}  // namespace
}  // namespace twinfold::testing
