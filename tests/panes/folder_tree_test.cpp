/*
 * Checks a pane's folder tree against real folders made in a temporary directory. Drive roots
 * become top nodes, FillFolderNode reads a node's subfolders from disk, and FindNodeByPath maps a
 * path back to its node. A counting monitor records each watch added or removed, so the tests can
 * see that filling registers a watch and collapsing drops it. Each test gets its own directory,
 * monitor, context and tree. It makes folders before adding roots, because filling reads the disk
 * at the moment it is called.
 */
#include "panes/folder_tree.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <map>

#include "support/temp_dir.h"

namespace twinfold::panes {
namespace {

using testing::TempDir;

// Keeps a net count per path: AddDirectory adds one and RemoveDirectory takes one away. A balanced
// expand and collapse therefore leaves 0, and a doubled watch shows as 2.
class CountingMonitor final : public FolderMonitor {
  public:
    void AddDirectory(const std::string& path) override { ++registrations[path]; }
    void RemoveDirectory(const std::string& path) override { --registrations[path]; }
    // Keyed by the exact string passed in, trailing slash included. operator[] creates a zero
    // entry on first use, so a path never watched reads as 0.
    std::map<std::string, int> registrations;
};

struct TreeFixture : ::testing::Test {
    TempDir dir;
    CountingMonitor monitor;
    // Lists the real disk and reports watches to the counting monitor, so a test sees both what is
    // listed and what is watched.
    PaneContext pc{platform::RealFileSystem(), monitor, true, {}};
    FolderTree tree;

    // Sorted by bytes so expectations don't depend on the order of the directory listing. "Data"
    // sorts before "data", and "$", "(", "-", "." all sort before letters.
    std::vector<std::string> ChildNames(const FolderNode& node) {
        std::vector<std::string> names;
        for (const auto& child : node.children) names.push_back(child->name);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TreeFixture, PathsJoinBelowRootsAndTheLongestRootWins) {
    dir.MakeFolder("vol/inner/deep");
    dir.MakeFolder("vol/Data");
    dir.MakeFolder("vol/data");
    // "/" and a mount nested below another mount.
    AddDriveNodes(tree, {{"/", NodeKind::Root},
                         {dir.Path("vol"), NodeKind::Volume},
                         {dir.Path("vol/inner"), NodeKind::Volume}});
    // Roots keep the order given to AddDriveNodes: index 0 is "/" and index 2 is the nested mount.
    FolderNode& slash = *tree.Roots()[0];
    FolderNode& vol = *tree.Roots()[1];
    FolderNode& inner = *tree.Roots()[2];
    // A root's path is its full path, with no second slash joined onto "/".
    EXPECT_EQ(NodePath(slash), "/");
    EXPECT_EQ(NodePath(vol), dir.Path("vol"));

    FillFolderNode(tree, pc, vol);
    // vol lists inner as an ordinary child, even though inner is also a root.
    EXPECT_EQ(ChildNames(vol), (std::vector<std::string>{"Data", "data", "inner"}));
    FillFolderNode(tree, pc, inner);
    ASSERT_EQ(inner.children.size(), 1u);
    FolderNode& deep = *inner.children[0];
    EXPECT_EQ(NodePath(deep), dir.Path("vol/inner/deep"));

    // Two names differing only in case are two nodes, each found by its own bytes.
    FolderNode* upper = FindNodeByPath(tree, dir.Path("vol/Data"));
    // A trailing slash is ignored on lookup. A doubled slash, checked below, is not collapsed and
    // finds nothing.
    FolderNode* lower = FindNodeByPath(tree, dir.Path("vol/data/"));
    ASSERT_TRUE(upper && lower);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(upper->name, "Data");
    EXPECT_EQ(lower->name, "data");
    // Lookup compares bytes exactly, so a third casing matches neither node.
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("vol/DATA")), nullptr);

    // The nested mount's own node, not vol's child "inner", stands for paths inside it.
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("vol/inner")), &inner);
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("vol/inner/deep")), &deep);
    EXPECT_EQ(FindNodeByPath(tree, "/"), &slash);
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("vol")), &vol);
    EXPECT_EQ(FindNodeByPath(tree, ""), nullptr);
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("vol//data")), nullptr);
    // Roots match whole path components: "volume" begins with the characters of "vol" but is not
    // inside it.
    EXPECT_EQ(FindNodeByPath(tree, dir.Path("volume")), nullptr);  // not below "vol"
}

TEST(DriveRootsTest, SlashThenHomeThenVolumesEachOnce) {
    const std::vector<platform::MountedFileSystem> volumes{{"/dev/sda1", "/", "ext4"},
                                                           {"/dev/sdb1", "/media/ann/USB", "vfat"},
                                                           {"/dev/sda2", "/home/ann", "ext4"},
                                                           {"/dev/sdc1", "/srv", "xfs"}};
    // The home path comes in with a trailing slash and comes back without one. It matches the
    // volume mounted at that path, which then appears once, as Home, and not again as a Volume.
    const auto roots = DriveRoots(volumes, "/home/ann/");
    std::vector<std::string> paths;
    for (const auto& r : roots) paths.push_back(r.path);
    // "/" comes first and home second, then the other mounts in the order they were listed.
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "/home/ann", "/media/ann/USB", "/srv"}));
    EXPECT_EQ(roots[1].kind, NodeKind::Home);
    EXPECT_EQ(roots[2].kind, NodeKind::Volume);
}

TEST_F(TreeFixture, FillListsFoldersOnlyWithHiddenPerSettingAndFlagsChildren) {
    dir.MakeFolder("top/$dollar/sub");
    dir.MakeFolder("top/(paren)");
    dir.MakeFolder("top/-dash");
    dir.MakeFolder("top/.hidden");
    dir.WriteFile("top/file.txt", "x");
    dir.MakeFifo("top/pipe");
    // A symlink to a folder. Like the file and the pipe, it is not listed; only real folders
    // appear.
    dir.MakeLink("top/link", dir.Path("top/$dollar"));
    // A name holding a byte that is not valid UTF-8. The tree keeps the raw bytes in name.
    const std::string odd = std::string("bad\xff") + "name";
    dir.MakeFolder("top/" + odd);
    AddDriveNodes(tree, {{dir.Path("top"), NodeKind::Volume}});
    FolderNode& top = *tree.Roots()[0];

    FillFolderNode(tree, pc, top);
    EXPECT_EQ(ChildNames(top),
              (std::vector<std::string>{"$dollar", "(paren)", "-dash", ".hidden", odd}));
    FolderNode* dollar = FindNodeByPath(tree, dir.Path("top/$dollar"));
    ASSERT_TRUE(dollar);
    // hasChildren comes from whether the child holds subfolders, without filling it: $dollar holds
    // sub, -dash holds nothing.
    EXPECT_TRUE(dollar->hasChildren);
    EXPECT_FALSE(FindNodeByPath(tree, dir.Path("top/-dash"))->hasChildren);
    // A name that is not UTF-8 keeps its bytes and shows them escaped.
    FolderNode* oddNode = FindNodeByPath(tree, dir.Path("top/" + odd));
    ASSERT_TRUE(oddNode);
    // DisplayName escapes the invalid byte with upper-case hex, while name keeps the raw byte for
    // lookups.
    EXPECT_EQ(DisplayName(oddNode->name), "bad\\xFFname");

    // With hidden folders off, .hidden drops out on the next fill.
    pc.includeHidden = false;
    FillFolderNode(tree, pc, top);  // refilled, not appended to
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"$dollar", "(paren)", "-dash", odd}));

    // A folder that vanished loses its expand button.
    dir.MakeFolder("gone");
    AddDriveNodes(tree, {{dir.Path("gone"), NodeKind::Volume}});
    FolderNode& gone = *tree.Roots()[1];
    ::rmdir(dir.Path("gone").c_str());
    FillFolderNode(tree, pc, gone);
    // The failed read clears hasChildren rather than keeping the earlier guess.
    EXPECT_FALSE(gone.hasChildren);
    EXPECT_TRUE(gone.children.empty());
}

TEST_F(TreeFixture, ExpandCollapseExpandLeavesOneRegistration) {
    dir.MakeFolder("a/b");
    AddDriveNodes(tree, {{dir.Path("a"), NodeKind::Volume}});
    FolderNode& a = *tree.Roots()[0];
    FillFolderNode(tree, pc, a);
    CollapseFolderNode(pc, a);
    FillFolderNode(tree, pc, a);
    // Fill registers, collapse unregisters and fill registers again, so the net count under the
    // slash-ended path is 1.
    EXPECT_EQ(monitor.registrations[dir.Path("a") + "/"], 1);
    // Refilling after a collapse gives one b, not two.
    EXPECT_EQ(a.children.size(), 1u);
}

TEST_F(TreeFixture, AFillSurvivesItsNodeRemovedWhileEventsRun) {
    dir.MakeFolder("a/x");
    dir.MakeFolder("a/y");
    dir.MakeFolder("a/z");
    AddDriveNodes(tree, {{dir.Path("a"), NodeKind::Volume}});
    FolderNode& a = *tree.Roots()[0];
    int events = 0;
    // FillFolderNode calls processEvents while it fills. The first call clears the whole tree,
    // which deletes the very node being filled.
    pc.processEvents = [&] {
        if (++events == 1) tree.Clear();
    };
    FillFolderNode(tree, pc, a);
    // Only one call is expected: the fill must notice that its node is gone and stop, rather than
    // go on with x, y and z.
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(tree.Roots().empty());
}

TEST_F(TreeFixture, AddPathNodeShowsAFolderOnceUnderAShownParent) {
    dir.MakeFolder("a/b");
    AddDriveNodes(tree, {{dir.Path("a"), NodeKind::Volume}});
    FolderNode& a = *tree.Roots()[0];
    FillFolderNode(tree, pc, a);
    dir.MakeFolder("a/new/inside");
    // The same folder is named with and without a trailing slash; the second call must not add a
    // duplicate.
    AddPathNode(tree, pc, dir.Path("a/new/"));
    AddPathNode(tree, pc, dir.Path("a/new"));
    AddPathNode(tree, pc, dir.Path("elsewhere/x"));  // no node for the parent
    EXPECT_EQ(ChildNames(a), (std::vector<std::string>{"b", "new"}));
    // hasChildren reflects the folder inside new, read from disk when the node was added.
    EXPECT_TRUE(FindNodeByPath(tree, dir.Path("a/new"))->hasChildren);
}

}  // namespace
}  // namespace twinfold::panes
