/*
 * Exercises the folder operations (create, rename, move, delete, count and clear) against a real
 * temporary directory, through a file system wrapper that can make chosen calls fail or run a hook
 * during copies. OpsFixture builds two FolderTree views over the same two volume roots, so each
 * test can check that both the tree that acted and the other tree follow the change. Prompts are
 * answered from a queue of strings, and the UI records message boxes, confirmations and beeps, so
 * the tests compare what the user would have been shown. HOME and XDG_DATA_HOME point inside the
 * temporary directory, so the Trash tests write under it.
 */
#include "panes/folder_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <deque>
#include <thread>

#include "common/text_helpers.h"
#include "counting_monitor.h"
#include "support/extended_attributes.h"
#include "support/fault_injecting_file_system.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/scoped_mount.h"
#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using testing::FaultInjectingFileSystem;
using testing::FsOp;
using testing::TempDir;

// Fifteen blanks; the expected box texts put this run between the heading and each detail line, so
// expected strings are built from it.
const std::string kIndent(15, ' ');

// Members are initialised in declaration order, so dir exists and both environment variables point
// into it before fs, monitor and ops are built.
struct OpsFixture : ::testing::Test {
    TempDir dir;
    testing::ScopedEnv home{"HOME", dir.MakeFolder("home")};
    testing::ScopedEnv data{"XDG_DATA_HOME", dir.MakeFolder("home/.local/share")};
    // Wraps the real file system; tests register failures with Fail, a copy hook with OnCopy and
    // volume traits with SetVolume.
    FaultInjectingFileSystem fs{platform::RealFileSystem()};
    CountingMonitor monitor;
    ProgramState state;
    testing::RecordingUserInterface ui;
    // Queue read by the prompt callback below, one entry per prompt.
    std::deque<std::string> answers;
    FolderOps ops{state, ui, PaneContext{fs, monitor, true, {}},
                  [this](const std::string&, const std::string&, const std::string& def) {
                      // With nothing queued the prompt returns its third argument, the default, so
                      // a test that queues no answer gets the default back.
                      if (answers.empty()) return def;
                      // An empty string is a real answer here: the "cancelled" case queues one and
                      // it is returned, not replaced by the default.
                      std::string a = answers.front();
                      answers.pop_front();
                      return a;
                  },
                  // The disk work on a thread of its own, as in the window.
                  [](const std::function<void()>& work) { std::thread(work).join(); }};
    // Two independent trees over the same roots; selected is what each operation acts on, and
    // operations rewrite it (a failed move leaves the unmoved folders, a delete empties it).
    FolderTree tree;
    FolderTree other;
    std::vector<FolderNode*> selected;

    // Makes a, b and c under vol and taken under dest, then gives both trees the two volume roots.
    void SetUp() override {
        dir.MakeFolder("vol/a");
        dir.MakeFolder("vol/b");
        dir.MakeFolder("vol/c");
        dir.MakeFolder("dest/taken");
        for (FolderTree* t : {&tree, &other}) {
            AddDriveNodes(
                *t, {{dir.Path("vol"), NodeKind::Volume}, {dir.Path("dest"), NodeKind::Volume}});
            // Only the first root, vol, is filled, so a, b and c have nodes but dest's children
            // stay unloaded until a test fills that root.
            FillFolderNode(*t, ops.pc, *t->Roots()[0]);
        }
    }
    // Builds the absolute path from one relative to dir; a null result is what the EXPECT_FALSE
    // checks on nodes rely on.
    FolderNode* In(FolderTree& t, const std::string& relative) {
        return FindNodeByPath(t, dir.Path(relative));
    }
    // The operations work on selected itself, as the checks on selected after a move or a delete
    // show.
    OpTrees Trees() { return OpTrees{tree, other, selected}; }
    // Only the texts are collected, so comparisons ignore other box fields such as suppressible.
    std::vector<std::string> Warnings() {
        std::vector<std::string> texts;
        for (const auto& box : ui.boxes) texts.push_back(box.text);
        return texts;
    }
};

// Every case targets vol/a, whose node starts closed because only vol was filled.
TEST_F(OpsFixture, CreateFolder) {
    struct Case {
        const char* name;
        std::string answer;
        std::string warning;  // empty: none
        const char* created;  // the folder made and shown, or null
    };
    const std::vector<Case> cases{
        {"blanks trimmed", "  new\t", "", "vol/a/new"},
        {"name taken", "taken", "Папка с таким именем уже существует: taken", nullptr},
        {"cancelled", "", "", nullptr},
        {"refused", "locked", "Не удалось создать: \r\r" + kIndent + "Permission denied", nullptr},
    };
    // vol/a/taken is made on disk only; vol/a's node is not filled, so the name-taken case shows
    // the check looks at the disk.
    dir.MakeFolder("vol/a/taken");
    // EACCES applies only to creating vol/a/locked, which gives the "refused" case its Permission
    // denied line.
    fs.Fail(FsOp::MakeFolder, dir.Path("vol/a/locked"), EACCES);
    // Cases run in order on the same folder; "blanks trimmed" leaves vol/a/new behind, which no
    // later case names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        selected = {In(tree, "vol/a")};
        answers = {c.answer};
        CreateFolder(ops, Trees());
        // The whole list is compared, so a case expecting no warning fails if any box appears.
        EXPECT_EQ(Warnings(), c.warning.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.warning});
        if (c.created) {
            EXPECT_TRUE(TempDir::Exists(dir.Path(c.created)));
            // The closed parent opened and shows it; so does the parent's node in the other tree.
            EXPECT_TRUE(In(tree, c.created));
            EXPECT_TRUE(In(tree, "vol/a")->expanded);
            EXPECT_TRUE(In(other, c.created));
        }
    }
    // The refused creation left nothing on disk.
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/locked")));
    // Where the parent has no node in the other tree, that tree is left alone.
    other.Remove(*In(other, "vol/c"));
    selected = {In(tree, "vol/c")};
    answers = {"fresh"};
    CreateFolder(ops, Trees());
    EXPECT_TRUE(In(tree, "vol/c/fresh"));
    EXPECT_FALSE(In(other, "vol/c"));
}

TEST_F(OpsFixture, RenameFolder) {
    struct Case {
        const char* name;
        std::string answer;
        std::string warning;
    };
    // A sibling of vol/a, so renaming a to taken collides.
    dir.MakeFolder("vol/taken");
    const std::vector<Case> cases{
        {"same name", "a", ""},
        {"blanks", "   ", ""},
        {"name taken", "taken", "Папка с таким именем уже существует: taken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.boxes.clear();
        // Beeps are reset per case, since the two-beep check counts only that case.
        ui.beeps = 0;
        selected = {In(tree, "vol/a")};
        answers = {c.answer};
        RenameFolder(ops, Trees());
        EXPECT_EQ(Warnings(), c.warning.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.warning});
        EXPECT_TRUE(TempDir::Exists(dir.Path("vol/a")));
        if (c.warning.empty()) {
            EXPECT_EQ(ui.beeps, 2);  // a beep, nothing else
        }
    }
    // Both trees follow a rename; letter case alone is a new name here. The folder is open in
    // both, so its two registrations move to the new name.
    dir.MakeFolder("vol/a/inner");
    // Filling vol/a in each tree registers it with the monitor once per tree, under its path with
    // a trailing slash, hence the count of 2.
    for (FolderTree* t : {&tree, &other}) FillFolderNode(*t, ops.pc, *In(*t, "vol/a"));
    ASSERT_EQ(monitor.Count(dir.Path("vol/a") + "/"), 2);
    // Trimmed to "A", which differs from "a" only in letter case and is still expected to rename
    // rather than count as the same name.
    answers = {" A "};
    RenameFolder(ops, Trees());
    EXPECT_EQ(monitor.Count(dir.Path("vol/a") + "/"), 0);
    EXPECT_EQ(monitor.Count(dir.Path("vol/A") + "/"), 2);
    EXPECT_TRUE(In(other, "vol/A/inner"));
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/A")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a")));
    EXPECT_TRUE(In(tree, "vol/A"));
    EXPECT_TRUE(In(other, "vol/A"));
    EXPECT_FALSE(In(other, "vol/a"));
    // A folder gone meanwhile.
    ui.boxes.clear();
    ::rmdir(dir.Path("vol/b").c_str());
    selected = {In(tree, "vol/b")};
    answers = {"bee"};
    RenameFolder(ops, Trees());
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Исходная папка не найдена: b"});
}

TEST_F(OpsFixture, MoveFolders) {
    // No destination in the other field.
    selected = {In(tree, "vol/a")};
    // A destination of two blanks yields the not-found warning with nothing after the colon, so
    // the blanks are trimmed away before the lookup.
    MoveFolders(ops, Trees(), "  ");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Папка назначения не найдена: "});
    // The destination has a folder of that name: nothing moves.
    ui.boxes.clear();
    dir.MakeFolder("vol/taken");
    // Gives tree a node for the folder made after SetUp; dest/taken already exists, so the move is
    // refused.
    AddPathNode(tree, ops.pc, dir.Path("vol/taken"));
    selected = {In(tree, "vol/taken")};
    MoveFolders(ops, Trees(), dir.Path("dest"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Папка с таким именем уже существует: taken"});
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/taken")));

    // Three folders, the second fails: the first moved, the rest stay selected and in place.
    ui.boxes.clear();
    // EBUSY affects only renaming vol/b; a and c have no injected failure.
    fs.Fail(FsOp::Rename, dir.Path("vol/b"), EBUSY);
    // Filling dest in other lets the moved folder appear there as dest/a.
    FillFolderNode(other, ops.pc, *other.Roots()[1]);  // the destination is open there
    selected = {In(tree, "vol/a"), In(tree, "vol/b"), In(tree, "vol/c")};
    // The trailing blank on the destination is trimmed too.
    MoveFolders(ops, Trees(), dir.Path("dest") + " ");
    // One confirmation for the whole selection, giving its count of three.
    EXPECT_EQ(ui.confirmations,
              std::vector<std::string>{"Вы действительно хотите переместить папки: 3"});
    EXPECT_TRUE(TempDir::Exists(dir.Path("dest/a")));
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/b")));
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/c")));
    // vol/c has no injected failure, so its staying in place shows the move stops at the first
    // failure.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Не удалось переместить: \r\r" + kIndent + dir.Path("vol/b") +
                                    " — Device or resource busy");
    // The selection keeps only the unmoved folders, b first.
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(selected[0]->name, "b");
    EXPECT_FALSE(In(tree, "vol/a"));
    EXPECT_FALSE(In(other, "vol/a"));
    EXPECT_TRUE(In(other, "dest/a"));
}

// To another file system: a whole copy, the source deleted only after everything arrived.
TEST_F(OpsFixture, MoveAcrossFileSystems) {
    // A second temporary directory under /dev/shm holds the destination.
    TempDir shm("/dev/shm");
    const std::string dest = shm.MakeFolder("dest");
    dir.WriteFile("vol/a/file.txt", "abc", 1700000000);
    // A name holding a raw 0xFF byte, checked to arrive under the same bytes.
    dir.WriteFile(std::string("vol/a/sub/odd\xff.bin"), "x");
    // A symbolic link, expected to arrive as a link with the same target rather than as a copy of
    // the file it names.
    dir.MakeLink("vol/a/link", "/etc/passwd");
    dir.WriteFile("vol/b/one.txt", "1");
    dir.WriteFile("vol/b/sub/two.txt", "2");
    dir.WriteFile("vol/b/sub/three.txt", "3");
    // Same file system or not, the rename is refused as between two.
    fs.Fail(FsOp::Rename, dir.Path("vol/a"), EXDEV);
    fs.Fail(FsOp::Rename, dir.Path("vol/b"), EXDEV);
    // ENOSPC on one file deep in b's tree makes the second move fail after some of it was copied.
    fs.Fail(FsOp::Copy, dir.Path("vol/b/sub/two.txt"), ENOSPC);

    selected = {In(tree, "vol/a")};
    MoveFolders(ops, Trees(), dest);
    // The first move completes with no box at all.
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a")));
    EXPECT_EQ(TempDir::ReadFile(dest + "/a/file.txt"), "abc");
    EXPECT_TRUE(TempDir::Exists(dest + std::string("/a/sub/odd\xff.bin")));
    // Zeroed buffer and a read one byte short keep the result NUL-terminated for EXPECT_STREQ.
    char target[64] = {};
    ASSERT_GT(::readlink((dest + "/a/link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/etc/passwd");
    EXPECT_FALSE(In(tree, "vol/a"));

    // A failure midway: the source stays whole, the partial copy goes, the box says what failed.
    selected = {In(tree, "vol/b")};
    MoveFolders(ops, Trees(), dest);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/b/one.txt")), "1");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/b/sub/two.txt")), "2");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/b/sub/three.txt")), "3");
    // The partial copy at the destination was removed.
    EXPECT_FALSE(TempDir::Exists(dest + "/b"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Не удалось переместить: \r\r" + kIndent +
                                    dir.Path("vol/b/sub/two.txt") + " — No space left on device");
    // The failed move keeps b's node.
    EXPECT_TRUE(In(tree, "vol/b"));
}

TEST_F(OpsFixture, DeleteToTheTrashOrForGood) {
    // A read-only file in a read-only folder: deleting for good must remove entries whose modes
    // forbid writing.
    dir.WriteFile("vol/a/readonly/file.txt", "x");
    ::chmod(dir.Path("vol/a/readonly/file.txt").c_str(), 0444);
    ::chmod(dir.Path("vol/a/readonly").c_str(), 0555);
    // For good, read-only entries included.
    state.settings.UseRecycleBin = false;
    selected = {In(tree, "vol/a")};
    DeleteFolders(ops, Trees());
    // With one folder the confirmation names it instead of giving a count.
    EXPECT_EQ(ui.confirmations,
              std::vector<std::string>{"Вы действительно хотите удалить папку: a ?"});
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a")));
    EXPECT_FALSE(In(tree, "vol/a"));
    EXPECT_FALSE(In(other, "vol/a"));
    EXPECT_TRUE(selected.empty());

    // To the Trash, with its .trashinfo.
    state.settings.UseRecycleBin = true;
    selected = {In(tree, "vol/b")};
    DeleteFolders(ops, Trees());
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/b")));
    const std::string trash = dir.Path("home/.local/share/Trash");
    EXPECT_TRUE(TempDir::Exists(trash + "/files/b"));
    // The info file follows the freedesktop trash layout; only the presence of its Path= line is
    // checked.
    EXPECT_NE(TempDir::ReadFile(trash + "/info/b.trashinfo").find("Path="), std::string::npos);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(OpsFixture, AFolderThatStaysKeepsItsNodeAndIsReported) {
    state.settings.UseRecycleBin = false;
    // Only deleting vol/b's tree fails.
    fs.Fail(FsOp::DeleteFolderTree, dir.Path("vol/b"), EACCES);
    ::rmdir(dir.Path("vol/c").c_str());  // gone meanwhile: passed over
    selected = {In(tree, "vol/a"), In(tree, "vol/b"), In(tree, "vol/c")};
    DeleteFolders(ops, Trees());
    // The count is three although vol/c is already gone from disk.
    EXPECT_EQ(ui.confirmations,
              std::vector<std::string>{"Вы действительно хотите удалить папки: 3"});
    EXPECT_FALSE(In(tree, "vol/a"));
    EXPECT_TRUE(In(tree, "vol/b"));
    EXPECT_TRUE(In(other, "vol/b"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find(dir.Path("vol/b") + " — Permission denied"), std::string::npos);
    // The failure box is suppressible, unlike the size box in the count test.
    EXPECT_TRUE(ui.boxes[0].suppressible);

    // No: nothing is deleted.
    ui.confirmAnswer = false;
    selected = {In(tree, "vol/b")};
    DeleteFolders(ops, Trees());
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/b")));
}

TEST_F(OpsFixture, CountAddsTheFoldersAndATopLevelNodeCountsNothing) {
    dir.WriteFile("vol/a/one", std::string(1024, 'x'));
    dir.WriteFile("vol/b/sub/two", std::string(2048, 'x'));
    // 1024 + 2048 = 3072; b's file sits in a subfolder, so the count goes down the whole tree.
    CountFolders(ops, {In(tree, "vol/a"), In(tree, "vol/b")});
    // A root node counts as 0 yet still gets its box.
    CountFolders(ops, {tree.Roots()[0].get()});
    // Counting asks for no confirmation.
    EXPECT_TRUE(ui.confirmations.empty());
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text,
              "Размер папок\r\r" + kIndent + SizeText(3072, state.Language, state.Formats));
    EXPECT_FALSE(ui.boxes[0].suppressible);
    EXPECT_EQ(ui.boxes[1].text,
              "Размер папок\r\r" + kIndent + SizeText(0, state.Language, state.Formats));
}

TEST_F(OpsFixture, ClearEmptiesTheFolderAndReportsWhatStayed) {
    state.settings.UseRecycleBin = false;
    dir.WriteFile("vol/a/top.txt", "1");
    dir.WriteFile("vol/a/sub/deep/x.txt", "2");
    dir.WriteFile("vol/a/keep/locked.txt", "3");
    // A file that will not go, and so neither will its folder.
    fs.Fail(FsOp::DeleteFile, dir.Path("vol/a/keep/locked.txt"), EPERM);
    fs.Fail(FsOp::DeleteFolderTree, dir.Path("vol/a/keep"), ENOTEMPTY);
    FolderNode* a = In(tree, "vol/a");
    // a is filled first so its node lists children before the clear; afterwards only keep remains.
    FillFolderNode(tree, ops.pc, *a);
    selected = {a};
    ClearFolders(ops, Trees());
    EXPECT_EQ(ui.confirmations,
              std::vector<std::string>{"Вы действительно хотите очистить папку: a ?"});
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/top.txt")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/sub")));
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/a/keep/locked.txt")));
    // The node shows what stayed.
    ASSERT_EQ(a->children.size(), 1u);
    EXPECT_EQ(a->children[0]->name, "keep");
    EXPECT_TRUE(a->hasChildren);
    // One warning: how many stayed and why.
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The count of entries left is 2: the file and its folder.
    EXPECT_NE(ui.boxes[0].text.find(": 2\r"), std::string::npos);  // the file and its folder
    EXPECT_NE(
        ui.boxes[0].text.find(dir.Path("vol/a/keep/locked.txt") + " — Operation not permitted"),
        std::string::npos);
}

// A drive mounted inside the folder: Delete and Clear stay on the folder's own drive, keep the
// mount point and its parents, and name it. The Trash takes the other entries one by one and
// never the folders holding the drive, which would carry it along.
TEST_F(OpsFixture, DeleteAndClearNeverReachIntoAMountedDrive) {
    const std::string stick = dir.MakeFolder("vol/a/mnt/stick");
    const std::string card = dir.MakeFolder("vol/b/deep/card");
    std::string why;
    auto stickDrive = testing::ScopedMount::Ext4(stick, why);
    // Without a mount the test is skipped, with the reason in why.
    if (!stickDrive) GTEST_SKIP() << why;
    auto cardDrive = testing::ScopedMount::Ext4(card, why);
    if (!cardDrive) GTEST_SKIP() << why;
    dir.WriteFile("vol/a/mnt/stick/photo.jpg", "photo");
    dir.WriteFile("vol/b/deep/card/song.mp3", "song");
    // Suffix the box puts after each mount point's path.
    const std::string mounted = " — здесь подключён диск; сначала отключите его";
    const std::string trash = dir.Path("home/.local/share/Trash/files");

    // The same folders serve both passes, so the files that should go are written again each time.
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the Trash" : "deleting");
        state.settings.UseRecycleBin = toTrash;
        ui.boxes.clear();
        dir.WriteFile("vol/a/gone.txt", "x");
        dir.WriteFile("vol/a/mnt/gone-too.txt", "x");
        dir.WriteFile("vol/b/gone.txt", "x");

        selected = {In(tree, "vol/a")};
        DeleteFolders(ops, Trees());
        EXPECT_EQ(TempDir::ReadFile(stick + "/photo.jpg"), "photo");
        EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/gone.txt")));
        EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/mnt/gone-too.txt")));
        // a cannot be removed whole, so its node stays.
        EXPECT_TRUE(In(tree, "vol/a"));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_NE(ui.boxes[0].text.find("\r" + kIndent + stick + mounted), std::string::npos)
            << ui.boxes[0].text;

        FolderNode* b = In(tree, "vol/b");
        selected = {b};
        ClearFolders(ops, Trees());
        EXPECT_EQ(TempDir::ReadFile(card + "/song.mp3"), "song");
        EXPECT_FALSE(TempDir::Exists(dir.Path("vol/b/gone.txt")));
        ASSERT_EQ(ui.boxes.size(), 2u);
        // The clear report counts one entry that stayed.
        EXPECT_NE(ui.boxes[1].text.find(": 1\r"), std::string::npos) << ui.boxes[1].text;
        EXPECT_NE(ui.boxes[1].text.find("\r" + kIndent + card + mounted), std::string::npos);
    }
    // Only the entries themselves went to the Trash, none of the folders holding a drive.
    for (const char* name : {"gone.txt", "gone-too.txt", "gone.2.txt"})
        EXPECT_TRUE(TempDir::Exists(trash + "/" + name)) << name;
    for (const char* name : {"a", "mnt", "b", "deep"})
        EXPECT_FALSE(TempDir::Exists(trash + "/" + name)) << name;
}

// A file saved into the folder while it is copied to another drive stays where it was saved,
// and so does one that changed meanwhile; the box names both.
TEST_F(OpsFixture, AMoveAcrossDrivesDeletesOnlyWhatItCopiedUnchanged) {
    TempDir shm("/dev/shm");
    const std::string dest = shm.MakeFolder("dest");
    dir.WriteFile("vol/a/big.bin", std::string(1 << 16, 'b'), 1700000000);
    dir.WriteFile("vol/a/notes.txt", "old notes", 1700000000);
    dir.WriteFile("vol/a/sub/kept.txt", "k", 1700000000);
    bool written = false;
    // The hook runs on each copy; on the first copy of big.bin it adds invoice.pdf and rewrites
    // notes.txt with longer text, and written keeps it from running again.
    fs.OnCopy([&](const std::string& source, const std::string&) {
        if (written || source.find("big.bin") == std::string::npos) return;
        written = true;
        dir.WriteFile("vol/a/invoice.pdf", "invoice");
        dir.WriteFile("vol/a/notes.txt", "new notes, longer");
    });
    selected = {In(tree, "vol/a")};
    MoveFolders(ops, Trees(), dest);
    // Confirms the hook ran, otherwise the checks below would prove nothing.
    ASSERT_TRUE(written);
    EXPECT_EQ(TempDir::ReadFile(dest + "/a/big.bin"), std::string(1 << 16, 'b'));
    EXPECT_EQ(TempDir::ReadFile(dest + "/a/sub/kept.txt"), "k");
    // The new file and the changed one stay at the source; what was copied unchanged is gone, and
    // sub went with its only file.
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/a/invoice.pdf")), "invoice");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/a/notes.txt")), "new notes, longer");
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/big.bin")));
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a/sub")));
    // Entries stayed in a, so its node stays.
    EXPECT_TRUE(In(tree, "vol/a"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& text = ui.boxes[0].text;
    // rfind from position 0 is a starts-with check.
    EXPECT_EQ(text.rfind("Перемещено не всё, на месте остались:\r", 0), 0u) << text;
    for (const char* name : {"vol/a/invoice.pdf", "vol/a/notes.txt"}) {
        EXPECT_NE(text.find(dir.Path(name) + " — появился или изменился во время перемещения"),
                  std::string::npos)
            << text;
    }
}

// FIFOs, device nodes and hard links arrive as what they are.
TEST_F(OpsFixture, AMoveAcrossDrivesKeepsSpecialFilesAndHardLinks) {
    TempDir shm("/dev/shm");
    const std::string dest = shm.MakeFolder("dest");
    const std::string one = dir.WriteFile("vol/a/one.txt", "linked");
    dir.MakeFolder("vol/a/sub");
    // A hard link in another folder to the same file, expected to stay one file with two names.
    ASSERT_EQ(::link(one.c_str(), dir.Path("vol/a/sub/two.txt").c_str()), 0);
    dir.MakeFifo("vol/a/pipe");
    // Making a character device needs root, so that part runs only as root.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod(dir.Path("vol/a/null").c_str(), S_IFCHR | 0640, makedev(1, 3)), 0);
    }

    selected = {In(tree, "vol/a")};
    MoveFolders(ops, Trees(), dest);
    // The streamed text is evaluated only when the expectation fails, that is when a box exists.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a")));
    struct stat first {};
    struct stat second {};
    ASSERT_EQ(::lstat((dest + "/a/one.txt").c_str(), &first), 0);
    ASSERT_EQ(::lstat((dest + "/a/sub/two.txt").c_str(), &second), 0);
    // Same inode and a link count of 2: one file with two names, not two copies.
    EXPECT_EQ(first.st_ino, second.st_ino);
    EXPECT_EQ(first.st_nlink, 2u);
    struct stat pipe {};
    ASSERT_EQ(::lstat((dest + "/a/pipe").c_str(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode));
    if (root) {
        struct stat device {};
        ASSERT_EQ(::lstat((dest + "/a/null").c_str(), &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
        EXPECT_EQ(device.st_rdev, makedev(1, 3));
        // The permission bits given to mknod survive the move.
        EXPECT_EQ(device.st_mode & 07777, 0640u);
    }
}

// Extended attributes and ACLs of files and folders go with them, as in a mirror.
TEST_F(OpsFixture, AMoveAcrossDrivesKeepsExtendedAttributesAndAcls) {
    TempDir shm("/dev/shm");
    const std::string dest = shm.MakeFolder("dest");
    const std::string file = dir.WriteFile("vol/a/sub/letter.txt", "text");
    const std::string acl = testing::ReadAccessFor1234();
    testing::SetAttribute(file, "user.origin", "scanner");
    testing::SetAttribute(file, "system.posix_acl_access", acl);
    testing::SetAttribute(dir.Path("vol/a/sub"), "user.project", "thesis");
    testing::SetAttribute(dir.Path("vol/a/sub"), "system.posix_acl_default", acl);
    // Stops the test when the source file system keeps no extended attributes, since the checks
    // after the move would then be meaningless.
    ASSERT_EQ(testing::AttributeOf(file, "user.origin"), "scanner")
        << "the test folder's file system keeps no extended attributes";

    selected = {In(tree, "vol/a")};
    MoveFolders(ops, Trees(), dest);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text;
    EXPECT_FALSE(TempDir::Exists(dir.Path("vol/a")));
    EXPECT_EQ(testing::AttributeOf(dest + "/a/sub/letter.txt", "user.origin"), "scanner");
    EXPECT_EQ(testing::AttributeOf(dest + "/a/sub/letter.txt", "system.posix_acl_access"), acl);
    EXPECT_EQ(testing::AttributeOf(dest + "/a/sub", "user.project"), "thesis");
    EXPECT_EQ(testing::AttributeOf(dest + "/a/sub", "system.posix_acl_default"), acl);
}

// What cannot arrive as it is refuses the whole move before anything is copied: a socket, a
// device node where this process may not make one, names a drive that ignores letter case takes
// for one, and a folder of that name already at the destination.
TEST_F(OpsFixture, AMoveAcrossDrivesIsRefusedBeforeCopyingWhatCannotGo) {
    TempDir shm("/dev/shm");
    const std::string dest = shm.MakeFolder("dest");
    // Docs and DOCS differ only in letter case; on a volume that ignores case they would be one
    // folder.
    dir.WriteFile("vol/a/Thesis/Docs/one.txt", "1");
    dir.WriteFile("vol/a/Thesis/DOCS/two.txt", "2");
    dir.MakeFifo("vol/a/pipe");
    platform::VolumeTraits exfat = platform::TraitsOfType("exfat");
    exfat.ignoresCase = true;
    // fs reports these traits for the volume, with ignoresCase set, so the case clash counts.
    fs.SetVolume(exfat);
    // EXDEV forces the copy-then-delete path.
    fs.Fail(FsOp::Rename, dir.Path("vol/a"), EXDEV);

    selected = {In(tree, "vol/a")};
    MoveFolders(ops, Trees(), dest);
    // No copy call was made: the refusal came before any copying.
    EXPECT_EQ(fs.Calls(FsOp::Copy), 0);
    EXPECT_FALSE(TempDir::Exists(dest + "/a"));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("vol/a/Thesis/DOCS/two.txt")), "2");
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string& text = ui.boxes[0].text;
    EXPECT_EQ(text.rfind("Нельзя перенести на другой диск:\r", 0), 0u) << text;
    EXPECT_NE(
        text.find(dir.Path("vol/a/pipe") + " — " + state.Language.LangText(kNoSpecialFilesRow)),
        std::string::npos)
        << text;
    // Whichever of the two the folder lists second is the one named.
    const bool besideDocs = text.find("рядом с Docs: имена различаются") != std::string::npos;
    const bool besideDOCS = text.find("рядом с DOCS: имена различаются") != std::string::npos;
    // Exactly one of the two names is reported.
    EXPECT_NE(besideDocs, besideDOCS) << text;

    // A folder of the name at the destination is never merged with.
    fs.Clear();
    ui.boxes.clear();
    dir.WriteFile("vol/b/mine.txt", "mine");
    // The destination already holds a folder named b with other contents.
    shm.WriteFile("dest/b/theirs.txt", "theirs");
    selected = {In(tree, "vol/b")};
    MoveFolders(ops, Trees(), dest);
    EXPECT_EQ(std::vector<std::string>{"Папка с таким именем уже существует: b"}, Warnings());
    EXPECT_FALSE(TempDir::Exists(dest + "/b/mine.txt"));
    EXPECT_TRUE(TempDir::Exists(dir.Path("vol/b/mine.txt")));
}

}  // namespace
}  // namespace twinfold::panes
