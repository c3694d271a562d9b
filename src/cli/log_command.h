#pragma once
// `twinfold log [--failures] [--since DATE]`: the runs kept in the run log, whoever ran them.

#include <string>
#include <vector>

namespace twinfold::cli {

extern const char kLogHelp[];

int LogCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli
