/*
 * Checks where the program finds its folders: its executable's own folder, and the home and config
 * folders read from HOME and XDG_CONFIG_HOME, each set only for its scope by ScopedEnv.
 */
#include "platform/places.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(Places, ProgramDirIsTheWritableExecutableFolder) {
    const std::string executable = ExecutablePath();
    ASSERT_FALSE(executable.empty());
    // The folder is the executable path up to its last slash.
    const std::string folder = executable.substr(0, executable.rfind('/'));
    ASSERT_EQ(access(folder.c_str(), W_OK), 0) << "the build folder should be writable";
    EXPECT_EQ(ProgramDir(), folder);
}

TEST(Places, HomeAndConfigFollowTheEnvironment) {
    TempDir dir;
    // The trailing slash must be dropped, since HomeDir is compared with the bare path.
    ScopedEnv home("HOME", dir.path() + "/");
    {
        // A relative XDG_CONFIG_HOME does not count, so the config folder falls back to HOME plus
        // "/.config".
        ScopedEnv config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(HomeDir(), dir.path());
        EXPECT_EQ(ConfigHomeDir(), dir.path() + "/.config");
    }
    ScopedEnv config("XDG_CONFIG_HOME", dir.Path("cfg"));
    EXPECT_EQ(ConfigHomeDir(), dir.Path("cfg"));
}

}  // namespace
}  // namespace twinfold::platform
