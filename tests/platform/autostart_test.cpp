/*
 * Checks the desktop autostart entry: where it goes under XDG_CONFIG_HOME, the exact text written,
 * how the executable path is quoted on the Exec line, and how write and remove failures carry
 * their errno. ScopedEnv sets the variable for the test's lifetime, so the entry path follows the
 * temporary directory.
 */
#include "platform/autostart.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold::platform {
namespace {

using testing::ScopedEnv;
using testing::TempDir;

TEST(AutoStart, EntryIsCreatedRewrittenAndRemoved) {
    TempDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", dir.Path("config"));
    // The path is read after config is set, since it comes from XDG_CONFIG_HOME.
    const std::string path = AutoStartEntryPath();
    EXPECT_EQ(path, dir.Path("config/autostart/Velmor Twinfold.desktop"));

    // Exec quotes the executable, while Path holds the working folder unquoted.
    ASSERT_TRUE(WriteAutoStartEntry(path, "/opt/tf/velmor-twinfold", "/opt/tf").ok());
    EXPECT_EQ(TempDir::ReadFile(path),
              "[Desktop Entry]\nType=Application\nName=Velmor Twinfold\n"
              "Exec=\"/opt/tf/velmor-twinfold\"\nPath=/opt/tf\n");
    // A rewrite with a space in the path keeps the whole path inside the quotes.
    ASSERT_TRUE(WriteAutoStartEntry(path, "/home/me/New Place/velmor-twinfold", "/x").ok());
    EXPECT_THAT(TempDir::ReadFile(path),
                ::testing::HasSubstr("Exec=\"/home/me/New Place/velmor-twinfold\"\n"));

    EXPECT_TRUE(RemoveAutoStartEntry(path).ok());
    EXPECT_FALSE(TempDir::Exists(path));
    EXPECT_TRUE(RemoveAutoStartEntry(path).ok());  // already gone: nothing to report
}

TEST(AutoStart, ExecQuotesWhatTheDesktopWouldReadOtherwise) {
    // Inside the quotes, a backslash goes before each ", $, ` and \, and then every backslash is
    // doubled once more. So " becomes \\" in the file. A % is doubled, and a newline becomes the
    // two characters \n.
    const std::pair<const char*, const char*> cases[] = {
        {"/a b/p", "Exec=\"/a b/p\""},
        {"/a\"b/p", "Exec=\"/a\\\\\"b/p\""},  // \" in the quotes, \\ in the value
        {"/a$b`c/p", "Exec=\"/a\\\\$b\\\\`c/p\""},
        {"/a\\b/p", "Exec=\"/a\\\\\\\\b/p\""},  // \\ in the quotes, each doubled again
        {"/100%/p", "Exec=\"/100%%/p\""},
        {"/a\nb/p", "Exec=\"/a\\nb/p\""},
    };
    for (const auto& [executable, line] : cases)
        EXPECT_THAT(AutoStartEntryText(executable, "/"),
                    ::testing::HasSubstr(std::string(line) + "\n"))
            << executable;
}

TEST(AutoStart, FailuresCarryTheReason) {
    // Faults that hold for root too: a file where the folder should be, a folder at the path.
    TempDir dir;
    // A file named autostart stands where the folder must go, so the write fails with ENOTDIR.
    dir.WriteFile("config/autostart", "a file");
    const Status written = WriteAutoStartEntry(dir.Path("config/autostart/e.desktop"), "/p", "/");
    EXPECT_EQ(written.error, ENOTDIR);
    EXPECT_EQ(written.Message(), "Not a directory");

    // MakeFolder returns the path it made, here a folder sitting at the entry's path.
    const Status removed = RemoveAutoStartEntry(dir.MakeFolder("other/e.desktop"));
    EXPECT_EQ(removed.error, EISDIR);
    EXPECT_EQ(removed.Message(), "Is a directory");
}

}  // namespace
}  // namespace twinfold::platform
