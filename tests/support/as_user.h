#pragma once
// Runs part of a test as an ordinary user, where permissions decide what happens: a root test
// process hands a folder to the user "nobody" and runs the body in a child process that has
// dropped every privilege.
//
//     const std::string failures = RunAsUser(dir.path(), [&] { ...; return std::string(); });
//     EXPECT_EQ(failures, "");
//
// The body returns what went wrong ("" when nothing did); gtest checks inside it do not reach
// the parent.

#include <functional>
#include <string>

namespace twinfold::testing {

// Whether RunAsUser can work here (the process is root); else tests skip with this reason.
bool CanRunAsUser();
constexpr char kRunAsUserNeedsRoot[] = "dropping privileges needs a root test process";

// Gives `folder` and everything below it to the ordinary user, runs `body` in a child as that
// user, and returns the body's text, or why the child failed.
std::string RunAsUser(const std::string& folder, const std::function<std::string()>& body);

}  // namespace twinfold::testing
