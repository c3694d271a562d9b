#pragma once
// `twinfold versions SOURCE DEST [PATH]`: the previous versions kept of a pair, run by run, or
// of one path; `twinfold prune SOURCE DEST [--days N] [--runs K] [--dry-run]`: removes the runs
// the retention rules let go.

#include <string>
#include <vector>

namespace twinfold::cli {

extern const char kVersionsHelp[];
extern const char kPruneHelp[];

int VersionsCommand(const std::vector<std::string>& args);
int PruneCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli
