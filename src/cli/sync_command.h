#pragma once
// `twinfold sync SOURCE DEST [options]`: one hand-started synchronisation through the engine.

#include <string>
#include <vector>

namespace twinfold::cli {

// Exit statuses of the command.
enum SyncExit {
    kExitDone = 0,         // done, or nothing to do
    kExitRefused = 1,      // refused by the validation
    kExitUsage = 2,        // wrong usage
    kExitInterrupted = 3,  // interrupted, or declined
    kExitIncomplete = 4,   // finished, but some entries could not be processed
    // Finished, but its deletions were held back: a big deletion nobody confirmed.
    kExitDeletionsHeld = 5,
};

// `args` are the arguments after "sync".
int RunSyncCommand(const std::vector<std::string>& args);

}  // namespace twinfold::cli
