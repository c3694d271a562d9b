#pragma once
// Synchronisations started from the panes: a pane's button, or folders dragged from one tree
// onto a folder of the other.

#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/run_driver.h"
#include "panes/folder_tree.h"

namespace twinfold::panes {

// How the panes reach the run driver.
class PaneRuns {
  public:
    virtual ~PaneRuns() = default;
    // The run commands are enabled and no run is being analysed or dispatched.
    virtual bool CanQueue() = 0;
    // Asks "Запустить задание" with the pair text; on Yes queues the pair. True for Yes.
    virtual bool ConfirmAndQueue(const std::string& source, const std::string& target,
                                 const std::string& pairText) = 0;
    virtual void Queue(const std::string& source, const std::string& target) = 0;
    virtual void Remember(const std::string& source, const std::string& target) = 0;
    // Runs what is queued, started by hand; an empty title lets the driver name each pair.
    virtual void StartRun(const std::string& pairText) = 0;
    virtual void AckBeep() = 0;
};

class EnginePaneRuns final : public PaneRuns {
  public:
    EnginePaneRuns(const EngineContext& ctx, RunDriver& driver) : ctx_(ctx), driver_(driver) {}
    bool CanQueue() override;
    bool ConfirmAndQueue(const std::string& source, const std::string& target,
                         const std::string& pairText) override;
    void Queue(const std::string& source, const std::string& target) override;
    void Remember(const std::string& source, const std::string& target) override;
    void StartRun(const std::string& pairText) override;
    void AckBeep() override { ctx_.ui.AckBeep(); }

  private:
    EngineContext ctx_;
    RunDriver& driver_;
};

// A field's text as a path: blanks and control characters at both ends removed.
std::string TrimField(const std::string& text);

// The synchronise button of a pane: its own field's folder into the other field's folder, one
// queue entry after a question. `sourceIsLeft` chooses the arrow so the left folder stands
// first. Does nothing, silently, while runs cannot be queued or a folder is missing.
void SyncPaneFolders(PaneRuns& runs, platform::FileSystem& fs, const std::string& sourceField,
                     const std::string& targetField, bool sourceIsLeft);

// Folders of one tree dropped on `target` of the other (null: empty space). The fields receive
// the paths; one folder is asked about, several are queued without a question (pairs with a
// missing folder passed over) and run in one run. After a single folder's run, its new mirror
// folder is shown under a closed target node.
struct DropResult {
    bool handled = false;
    std::string targetField;
    std::string sourceField;
};
DropResult DropFolders(PaneRuns& runs, FolderTree& targetTree, const PaneContext& pc,
                       const std::vector<FolderNode*>& selectedSources, FolderNode* target,
                       bool targetIsRight, bool copyOnlyFiles);

}  // namespace twinfold::panes
