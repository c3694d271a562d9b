#include "engine/exclusions.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

struct PatternCase {
    const char* pattern;
    const char* folder;  // relative, "" or ending with "/"
    const char* name;
    bool isFolder;
    bool excluded;
};

TEST(ExclusionRulesTest, EachFormMatchesWhereItShould) {
    const PatternCase cases[] = {
        // A bare name: at any depth, files and folders.
        {"*.tmp", "", "a.tmp", false, true},
        {"*.tmp", "x/y/", "b.tmp", false, true},
        {"*.tmp", "x/", "c.tmp", true, true},
        {"*.tmp", "x.tmp/", "c.txt", false, false},  // the folder's own check covers it
        {"*.tmp", "", ".tmp", false, true},          // a leading dot is an ordinary byte
        {"*.tmp", "", "a.tmpx", false, false},
        // A trailing slash: folders only.
        {"node_modules/", "", "node_modules", true, true},
        {"node_modules/", "web/app/", "node_modules", true, true},
        {"node_modules/", "", "node_modules", false, false},
        // A leading slash anchors at the top.
        {"/Cache/", "", "Cache", true, true},
        {"/Cache/", "a/", "Cache", true, false},
        {"/Cache", "", "Cache", false, true},
        {"/Cache/", "", "cache", true, false},  // letter case counts
        // A slash inside anchors too; "*" stays within one name.
        {"a/b/*.log", "a/b/", "x.log", false, true},
        {"a/b/*.log", "c/a/b/", "x.log", false, false},
        {"a/b/*.log", "a/b/c/", "x.log", false, false},
        {"a/*", "a/", "anything", true, true},
        // "**" at the start: any depth, the top included.
        {"**/build/", "", "build", true, true},
        {"**/build/", "src/lib/", "build", true, true},
        {"**/build/", "src/", "build", false, false},
        // "**" in the middle: none or more folders.
        {"a/**/b", "a/", "b", false, true},
        {"a/**/b", "a/x/y/", "b", true, true},
        {"a/**/b", "c/a/x/", "b", false, false},
        // "**" at the end: what is inside, not the folder itself.
        {"a/**", "a/x/", "y", false, true},
        {"a/**", "", "a", true, false},
        // Odd bytes match as bytes: Latin-1 "é" and a stray continuation byte.
        {"caf\xe9*", "dir/", "caf\xe9 au lait", false, true},
        {"*\x80", "", "bad\x80", false, true},
        {"*\x80", "", "bad\xc2\x80", false, true},
        {"\xd0\x9a\xd1\x8d\xd1\x88/", "", "\xd0\x9a\xd1\x8d\xd1\x88", true, true},  // "Кэш"
        {"?", "", "\xd0\x9a", false, false},  // "?" is one byte, not one character
        // Brackets and escapes as fnmatch has them.
        {"[ab].txt", "", "b.txt", false, true},
        {"\\*.txt", "", "*.txt", false, true},
        {"\\*.txt", "", "a.txt", false, false},
    };
    for (const PatternCase& c : cases) {
        const ExclusionRules rules({c.pattern});
        EXPECT_EQ(rules.Excludes(c.folder, c.name, c.isFolder), c.excluded)
            << "pattern '" << c.pattern << "' on '" << c.folder << c.name << "'"
            << (c.isFolder ? " (folder)" : "");
    }
}

TEST(ExclusionRulesTest, BlankPatternsExcludeNothingAndAnyOfSeveralExcludes) {
    EXPECT_TRUE(ExclusionRules({"", "/", "//"}).Empty());
    const ExclusionRules rules({"*.o", "/dist/", "docs/**/*.pdf"});
    EXPECT_TRUE(rules.Excludes("src/", "main.o", false));
    EXPECT_TRUE(rules.Excludes("", "dist", true));
    EXPECT_TRUE(rules.Excludes("docs/a/b/", "x.pdf", false));
    EXPECT_FALSE(rules.Excludes("src/", "main.c", false));
    // Deeper than the path held on the stack.
    std::string deep;
    for (int i = 0; i < 200; ++i) deep += "level" + std::to_string(i) + "/";
    EXPECT_TRUE(ExclusionRules({"level0/**/z"}).Excludes(deep, "z", false));
    EXPECT_FALSE(ExclusionRules({"level1/**/z"}).Excludes(deep, "z", false));
}

}  // namespace
}  // namespace twinfold
