#pragma once
// The folders of an end-to-end `twinfold sync` test: `src` and `dst` in a temporary folder, the
// mirror at dst/src, and the Russian texts whatever the locale the tests run in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold::testing {

class SyncFoldersTest : public ::testing::Test {
  protected:
    SyncFoldersTest()
        : src(dir.MakeFolder("src")), dst(dir.MakeFolder("dst")), mirror(dst + "/src") {}

    // `twinfold sync src dst` with the options, run in the temporary folder.
    CliResult Sync(std::vector<std::string> options) {
        std::vector<std::string> args{"sync", src, dst};
        args.insert(args.end(), options.begin(), options.end());
        return RunCli(args, dir.path());
    }

    // Without --lang the texts follow the locale; these tests read the Russian ones.
    ScopedEnv locale{"LC_ALL", "ru_RU.UTF-8"};
    TempDir dir;
    std::string src, dst, mirror;
};

}  // namespace twinfold::testing
