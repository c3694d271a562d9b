/*
 * Checks how file change events update a pane's folder tree, and how drive roots are diffed and
 * applied when mounts come and go. PaneTree builds a small real tree, vol with a and b, with vol
 * and a open. It passes each change to ApplyChangeToTree together with one shared pending string,
 * so that a RenamedOld can wait for its RenamedNew. Changes are matched by path against the nodes
 * already shown. What a change names is checked on disk, so an Added name that is a file, or
 * already gone, adds nothing. Watch counts show that watches follow renames and leave with removed
 * nodes.
 */
#include "panes/tree_changes.h"
#include "counting_monitor.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using testing::TempDir;
using Names = std::vector<std::string>;

// Sorted by bytes so expectations don't depend on listing or insertion order; ".secret" sorts
// before letters.
Names ChildNames(const FolderNode& node) {
    Names names;
    for (const auto& child : node.children) names.push_back(child->name);
    std::sort(names.begin(), names.end());
    return names;
}

// A tree over vol/ {a/{inner}, b}, with vol and vol/a open.
struct PaneTree {
    TempDir dir;
    CountingMonitor monitor;
    PaneContext pc{platform::RealFileSystem(), monitor, true, {}};
    FolderTree tree;
    // Holds the old path of a rename between its RenamedOld and RenamedNew events. Every finished
    // case leaves it empty.
    std::string pending;

    // vol is filled first so that vol/a has a node, then vol/a is filled. b and inner stay closed.
    PaneTree() {
        dir.MakeFolder("vol/a/inner");
        dir.MakeFolder("vol/b");
        AddDriveNodes(tree, {{dir.Path("vol"), NodeKind::Volume}});
        FillFolderNode(tree, pc, Vol());
        FillFolderNode(tree, pc, *Node("vol/a"));
    }
    FolderNode& Vol() { return *tree.Roots()[0]; }
    FolderNode* Node(const std::string& relative) {
        return FindNodeByPath(tree, dir.Path(relative));
    }
    void Apply(const std::string& relative, FileChangeType kind) {
        ApplyChangeToTree(tree, pc, dir.Path(relative), kind, pending);
    }
    // Watches are registered under the folder path with a trailing slash.
    std::string Watch(const std::string& relative) { return dir.Path(relative) + "/"; }
};
// Makes PaneTree a gtest fixture. The table-driven test below builds a fresh PaneTree per case
// instead.
struct ChangeFixture : ::testing::Test, PaneTree {};

TEST(TreeChangesTest, EachKindOfChangeOnAnOpenFolder) {
    // Each case changes the disk, sends the events a monitor would send, and names vol's expected
    // children.
    struct Case {
        const char* what;
        std::function<void(PaneTree&)> onDisk;
        std::vector<std::pair<std::string, FileChangeType>> changes;
        Names vol;
    };
    using K = FileChangeType;
    // Rename results depend on which half lies under a shown folder. An old name with a node is
    // removed, and a new name under a shown folder is added if it exists on disk. A new name with
    // nothing on disk changes nothing.
    const Case cases[] = {
        {"added folder",
         [](PaneTree& f) { f.dir.MakeFolder("vol/new"); },
         {{"vol/new", K::Added}},
         {"a", "b", "new"}},
        {"added file",
         [](PaneTree& f) { f.dir.WriteFile("vol/new", "x"); },
         {{"vol/new", K::Added}},
         {"a", "b"}},
        {"added, gone again before it is shown",
         [](PaneTree&) {},
         {{"vol/new", K::Added}},
         {"a", "b"}},
        {"removed",
         [](PaneTree& f) { ::rmdir(f.dir.Path("vol/b").c_str()); },
         {{"vol/b", K::Removed}},
         {"a"}},
        {"modified", [](PaneTree&) {}, {{"vol/b", K::Modified}}, {"a", "b"}},
        {"removed without a node", [](PaneTree&) {}, {{"vol/zz", K::Removed}}, {"a", "b"}},
        {"renamed",
         [](PaneTree& f) { ::rename(f.dir.Path("vol/b").c_str(), f.dir.Path("vol/c").c_str()); },
         {{"vol/b", K::RenamedOld}, {"vol/c", K::RenamedNew}},
         {"a", "c"}},
        // The old name was never shown here: the folder simply appeared.
        {"renamed in from elsewhere",
         [](PaneTree& f) { f.dir.MakeFolder("vol/c"); },
         {{"elsewhere/c", K::RenamedOld}, {"vol/c", K::RenamedNew}},
         {"a", "b", "c"}},
        {"renamed away to a folder not shown",
         [](PaneTree& f) { ::rmdir(f.dir.Path("vol/b").c_str()); },
         {{"vol/b", K::RenamedOld}, {"elsewhere/b", K::RenamedNew}},
         {"a"}},
        {"new name without an old one",
         [](PaneTree&) {},
         {{"vol/nothing", K::RenamedNew}},
         {"a", "b"}},
    };
    // A fresh tree per case, so one case's disk and watch state cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaneTree f;
        c.onDisk(f);
        for (const auto& [path, kind] : c.changes) f.Apply(path, kind);
        EXPECT_EQ(ChildNames(f.Vol()), c.vol);
        // Every case ends with nothing pending, even a rename with only one half shown, or a
        // RenamedNew with no old name.
        EXPECT_EQ(f.pending, "");
    }
}

TEST_F(ChangeFixture, HiddenFoldersAppearOnlyWhenShown) {
    dir.MakeFolder("vol/.secret");
    pc.includeHidden = false;
    // With hidden folders off, the added dot-folder is skipped although it exists. The same event,
    // sent after hidden folders are turned on, adds it.
    Apply("vol/.secret", FileChangeType::Added);
    EXPECT_EQ(ChildNames(Vol()), (Names{"a", "b"}));
    pc.includeHidden = true;
    Apply("vol/.secret", FileChangeType::Added);
    EXPECT_EQ(ChildNames(Vol()), (Names{".secret", "a", "b"}));
}

TEST_F(ChangeFixture, ARenamedFolderKeepsItsChildrenAndItsWatchFollows) {
    FolderNode* a = Node("vol/a");
    ASSERT_EQ(::rename(dir.Path("vol/a").c_str(), dir.Path("vol/z").c_str()), 0);
    // RenamedOld only records the old path; the node stays until RenamedNew arrives.
    Apply("vol/a", FileChangeType::RenamedOld);
    EXPECT_EQ(pending, dir.Path("vol/a"));
    Apply("vol/z", FileChangeType::RenamedNew);
    EXPECT_EQ(Node("vol/z"), a);  // the same node, renamed
    EXPECT_EQ(ChildNames(*a), (Names{"inner"}));
    // The watch moves with the node: the old path is unregistered, the new one registered once,
    // and the parent's watch is untouched.
    EXPECT_EQ(monitor.Count(Watch("vol/a")), 0);
    EXPECT_EQ(monitor.Count(Watch("vol/z")), 1);
    EXPECT_EQ(monitor.Count(Watch("vol")), 1);
}

TEST_F(ChangeFixture, AFolderMovedBetweenOpenFoldersLeavesItsOldPlace) {
    // b is opened first, so the moved folder lands under a shown folder.
    FillFolderNode(tree, pc, *Node("vol/b"));
    ASSERT_EQ(::rename(dir.Path("vol/a").c_str(), dir.Path("vol/b/a").c_str()), 0);
    Apply("vol/a", FileChangeType::RenamedOld);
    Apply("vol/b/a", FileChangeType::RenamedNew);
    EXPECT_EQ(ChildNames(Vol()), (Names{"b"}));
    ASSERT_TRUE(Node("vol/b/a"));
    // hasChildren is true because inner moved along with a.
    EXPECT_TRUE(Node("vol/b/a")->hasChildren);
    EXPECT_EQ(monitor.Count(Watch("vol/a")), 0);  // its open node went, and its watch with it
}

TEST_F(ChangeFixture, RereadCatchesUpAndKeepsOpenFoldersOpen) {
    dir.MakeFolder("vol/missed");
    dir.MakeFolder("vol/b/grown");  // b, closed, gained its first subfolder
    ::rmdir(dir.Path("vol/a/inner").c_str());
    dir.MakeFolder("vol/a/other");
    FolderNode* a = Node("vol/a");
    // b is closed and had no subfolder when vol was filled, so hasChildren starts false.
    ASSERT_FALSE(Node("vol/b")->hasChildren);
    // A Reread relists vol against the disk: missed is added and b's flag is refreshed.
    Apply("vol", FileChangeType::Reread);
    EXPECT_EQ(ChildNames(Vol()), (Names{"a", "b", "missed"}));
    EXPECT_TRUE(Node("vol/b")->hasChildren);
    // The open child is the same node, still open, its own changes not yet read.
    EXPECT_EQ(Node("vol/a"), a);
    EXPECT_TRUE(a->expanded);
    EXPECT_EQ(ChildNames(*a), (Names{"inner"}));
    // Only a Reread of a itself picks up a's own changes: inner is gone and other is new.
    Apply("vol/a", FileChangeType::Reread);
    EXPECT_EQ(ChildNames(*a), (Names{"other"}));
    // Gone folders leave; registrations stay one per open node.
    ::rmdir(dir.Path("vol/missed").c_str());
    Apply("vol", FileChangeType::Reread);
    EXPECT_EQ(ChildNames(Vol()), (Names{"a", "b"}));
    // Repeated rereads register neither vol nor a a second time.
    EXPECT_EQ(monitor.Count(Watch("vol")), 1);
    EXPECT_EQ(monitor.Count(Watch("vol/a")), 1);
    // A closed folder is not read.
    CollapseFolderNode(pc, *a);
    dir.MakeFolder("vol/a/later");
    // A closed node keeps its last children and is not relisted, so later stays unseen.
    Apply("vol/a", FileChangeType::Reread);
    EXPECT_EQ(ChildNames(*a), (Names{"other"}));
}

TEST_F(ChangeFixture, AFillDoesNotRepeatOrKeepWhatChangesShowedMeanwhile) {
    dir.MakeFolder("vol/c");
    dir.MakeFolder("vol/d");
    int events = 0;
    // While the first node is being added, c is shown by a change and d is deleted.
    pc.processEvents = [&] {
        if (++events != 1) return;
        Apply("vol/c", FileChangeType::Added);
        ::rmdir(dir.Path("vol/d").c_str());
        Apply("vol/d", FileChangeType::Removed);
    };
    // c must appear once, although both the change and the fill bring it. d must not come back,
    // although it was deleted only after the fill began.
    FillFolderNode(tree, pc, Vol());
    EXPECT_EQ(ChildNames(Vol()), (Names{"a", "b", "c"}));
}

TEST(DriveRootChangesTest, DiffKeepsTheNewOrderAndNamesTheVanished) {
    const std::vector<DriveRoot> before{{"/", NodeKind::Root},
                                        {"/home/ann", NodeKind::Home},
                                        {"/media/ann/OLD", NodeKind::Volume},
                                        {"/srv", NodeKind::Volume}};
    const std::vector<DriveRoot> after{{"/", NodeKind::Root},
                                       {"/home/ann", NodeKind::Home},
                                       {"/srv", NodeKind::Volume},
                                       {"/media/ann/USB", NodeKind::Volume},
                                       {"/mnt/x", NodeKind::Volume}};
    // removed lists paths found before but not after. added lists the new entries in after's
    // order. /srv only moved position, so it counts as neither.
    const DriveRootChanges changes = DiffDriveRoots(before, after);
    EXPECT_EQ(changes.removed, (Names{"/media/ann/OLD"}));
    ASSERT_EQ(changes.added.size(), 2u);
    EXPECT_EQ(changes.added[0].path, "/media/ann/USB");
    EXPECT_EQ(changes.added[1].path, "/mnt/x");
    // Equal lists give changes that report empty().
    EXPECT_TRUE(DiffDriveRoots(after, after).empty());
}

TEST_F(ChangeFixture, AVanishedRootLeavesWithItsWatchesAndNewOnesComeLast) {
    dir.MakeFolder("usb/photos");
    AddDriveNodes(tree, {{dir.Path("usb"), NodeKind::Volume}});
    // usb joins as the second root, after vol.
    FolderNode& usb = *tree.Roots()[1];
    FillFolderNode(tree, pc, usb);
    // usb and usb/photos are both open, so each holds a watch.
    FillFolderNode(tree, pc, *Node("usb/photos"));
    dir.MakeFolder("card");
    // The added roots come first and the removed paths second.
    ApplyDriveRootChanges(tree, pc, {{{dir.Path("card"), NodeKind::Volume}}, {dir.Path("usb")}});
    ASSERT_EQ(tree.Roots().size(), 2u);
    EXPECT_EQ(tree.Roots()[0]->name, dir.Path("vol"));
    EXPECT_EQ(tree.Roots()[1]->name, dir.Path("card"));
    // A new root shows an expand button before it is read, here even though card is empty.
    EXPECT_TRUE(tree.Roots()[1]->hasChildren);
    // Removing a root unregisters every watch below it, not only its own.
    EXPECT_EQ(monitor.Count(Watch("usb")), 0);
    EXPECT_EQ(monitor.Count(Watch("usb/photos")), 0);
    EXPECT_EQ(monitor.Count(Watch("vol")), 1);
}

}  // namespace
}  // namespace twinfold::panes
