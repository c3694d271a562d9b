#include "common/paths.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

// A typed "~" is the home folder, as a shell reads it; anything else is left for the checks.
TEST(ExpandHome, LeadingTildeOnly) {
    const struct {
        const char* typed;
        const char* expanded;
    } cases[] = {
        {"~", "/home/u"},           {"~/", "/home/u"},    {"~/Documents", "/home/u/Documents"},
        {"~user/x", "~user/x"},     {"/a/~/b", "/a/~/b"}, {"", ""},
        {"Documents", "Documents"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandHome(c.typed, "/home/u"), c.expanded) << c.typed;
    EXPECT_EQ(ExpandHome("~/x", ""), "~/x");  // no home known: left as typed
}

}  // namespace
}  // namespace twinfold
