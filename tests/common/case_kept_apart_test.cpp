#include <gtest/gtest.h>

#include "common/text_case.h"

namespace twinfold {
namespace {

// Only letters that do not upper-case back from their folded form are ever asked about, and
// those the drive keeps apart never fold onto another name.
TEST(TextCase, LettersAskedAboutAndKeptApart) {
    std::vector<std::pair<char32_t, char32_t>> asked;
    auto keptApart = [&](char32_t letter, char32_t folded) {
        asked.emplace_back(letter, folded);
        return true;
    };
    EXPECT_EQ(FoldCaseKeepingApart("Name ДОК ΛΌΓΟΣ", keptApart), "name док λόγοσ");
    EXPECT_TRUE(asked.empty()) << "ordinary capitals are in every up-case table";
    struct Case {
        const char* name;
        const char* kept;
        char32_t letter;
    };
    const Case cases[] = {
        {"ẞ", "ẞ", U'ẞ'}, {"ſ", "ſ", U'ſ'}, {"µ", "µ", U'µ'},
        {"ϑ", "ϑ", U'ϑ'}, {"ǅ", "ǅ", U'ǅ'}, {"ς", "ς", U'ς'},
    };
    for (const Case& c : cases) {
        asked.clear();
        EXPECT_EQ(FoldCaseKeepingApart(c.name, keptApart), c.kept) << c.name;
        ASSERT_EQ(asked.size(), 1u) << c.name;
        EXPECT_EQ(asked[0].first, c.letter);
        EXPECT_NE(FoldCaseKeepingApart(c.name, keptApart), FoldCase(c.name));
        // Taken for one by the drive, it folds as everywhere else.
        EXPECT_EQ(FoldCaseKeepingApart(c.name, [](char32_t, char32_t) { return false; }),
                  FoldCase(c.name));
    }
}

}  // namespace
}  // namespace twinfold
