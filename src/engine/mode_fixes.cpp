#include "engine/mode_fixes.h"

#include <string>
#include <utility>

#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"

namespace twinfold {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

class ModeFixer {
  public:
    ModeFixer(const EngineContext& ctx, std::string within)
        : ctx_(ctx), within_(std::move(within)) {}

    void Walk(const FileList* source, const FileList* mirror, const std::string& sourceFolder,
              const std::string& mirrorFolder) const {
        if (source == nullptr || mirror == nullptr) return;
        const LevelIndex mirrorIndex(mirror);
        for (const AListFiles* entry : *source) {
            if (ctx_.state.AbortRequested.load()) return;
            if (entry->IsFolder()) {
                if (const AListFiles* match = mirrorIndex.FindFolder(entry->Name)) {
                    Walk(entry->Papka.get(), match->Papka.get(), sourceFolder + entry->Name + "/",
                         mirrorFolder + entry->Name + "/");
                }
                continue;
            }
            const AListFiles* copy = mirrorIndex.Find(entry->Name);
            if (copy == nullptr || copy->IsFolder() || copy->IsLink || entry->IsLink) continue;
            if (copy->DT != entry->DT || copy->Size != entry->Size || copy->Mode == entry->Mode) {
                continue;
            }
            Fix(sourceFolder + entry->Name, mirrorFolder + entry->Name);
        }
    }

  private:
    void Fix(const std::string& sourcePath, const std::string& mirrorPath) const {
        // Both as they are now: a file changed since the listing is a later run's to copy.
        EntryInfo source;
        EntryInfo copy;
        if (!ctx_.fs.Lstat(sourcePath, source).ok() || !ctx_.fs.Lstat(mirrorPath, copy).ok()) {
            return;
        }
        if (source.kind != EntryKind::File || copy.kind != EntryKind::File ||
            source.size != copy.size ||
            platform::TwoSecondTime(source.mtimeSec) != platform::TwoSecondTime(copy.mtimeSec) ||
            source.mode == copy.mode) {
            return;
        }
        // The copy keeps its own time: only its bits change.
        const platform::Status status =
            ctx_.fs.SetAttributes(mirrorPath, within_, source.mode, copy.mtimeSec, copy.mtimeNsec);
        if (!status.ok()) ReportFailure(ctx_, FailedAction::Replace, mirrorPath, status);
    }

    const EngineContext& ctx_;
    const std::string within_;
};

}  // namespace

void FixPermissionBits(const EngineContext& ctx, const AListZadan& task) {
    // The files-only mode writes into the user's own folder, whose files keep their bits.
    if (ctx.state.settings.CopyOnlyFiles) return;
    const WalkPlaces places = PlacesOf(task, false);
    ModeFixer(ctx, places.within)
        .Walk(task.LisO.get(), task.LisK.get(), places.sourceFolder, places.destinationFolder);
}

}  // namespace twinfold
