/*
 * Checks upper-casing, case folding, and case-insensitive equality and ordering on UTF-8 text,
 * including how bytes that are not UTF-8 are treated.
 */
#include "common/text_case.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

TEST(TextCase, UpperCaseCoversLatinCyrillicAndKeepsBadBytes) {
    EXPECT_EQ(UpperCase("abc Фото ёж ґ"), "ABC ФОТО ЁЖ Ґ");
    EXPECT_TRUE(EqualIgnoringCase("/home/Docs", "/HOME/docs"));
    // Stray bytes are not matched across case, so two different ones keep the strings unequal.
    EXPECT_FALSE(EqualIgnoringCase("/a\xff", "/a\xfe"));
    EXPECT_EQ(UpperCase("x\xff"), "X\xff");
}

// The pairs an exFAT drive takes for one name, and some it keeps apart.
TEST(TextCase, FoldingMakesEveryCasePairOneName) {
    struct Case {
        const char* what;
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"ASCII", "Report.TXT", "report.txt", true},
        {"Latin-1 and Extended-A", "Ünïcode Łódź", "üNÏCODE łÓDŹ", true},
        {"Cyrillic", "Фото ёж ґ і", "ФОТО ЁЖ Ґ І", true},
        {"Greek with accent and final sigma", "λόγος.txt", "ΛΌΓΟΣ.txt", true},
        {"final and other sigma", "ς", "σ", true},
        {"Greek with dialytika", "ϊ", "Ϊ", true},
        {"Vietnamese", "Việt Nam ữ", "VIỆT NAM Ữ", true},
        {"Latin with caron", "ǎ", "Ǎ", true},
        {"fullwidth", "ＡＢＣ", "ａｂｃ", true},
        {"roman numerals", "Ⅻ", "ⅻ", true},
        {"circled letters", "Ⓐ", "ⓐ", true},
        {"Armenian", "Արամ", "ԱՐԱՄ", true},
        {"accents differ", "é", "e", false},
        {"ligature is not two letters", "ﬁ", "fi", false},
        {"bytes that are not UTF-8", "a\xff", "a\xfe", false},
    };
    // Folding and EqualIgnoringCase must agree on every pair, and accents and ligatures count as
    // different letters, not as case variants.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.same);
        EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.same);
    }
    // A lone 0xFF and a cut-off lead byte at the end are copied through unchanged while the
    // letters around them fold.
    EXPECT_EQ(FoldCase("ÀB\xff\xc3"), "àb\xff\xc3") << "stray bytes pass as they are";
    EXPECT_LT(CompareIgnoringCase("alpha", "BETA"), 0);
    // Compared after folding, ω sorts after α, so Ωmega comes last.
    EXPECT_GT(CompareIgnoringCase("Ωmega", "αlpha"), 0);
}

}  // namespace
}  // namespace twinfold
