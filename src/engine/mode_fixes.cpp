#include "engine/mode_fixes.h"

#include <cerrno>
#include <string>
#include <utility>

#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"
#include "platform/volume_traits.h"

namespace twinfold {

namespace {

using platform::EntryInfo;
using platform::EntryKind;

class ModeFixer {
  public:
    ModeFixer(const EngineContext& ctx, std::string within, const DestinationRules& rules)
        : ctx_(ctx), within_(std::move(within)), rules_(rules) {}

    void Walk(const FileList* source, const FileList* mirror, const std::string& sourceFolder,
              const std::string& mirrorFolder) {
        if (source == nullptr || mirror == nullptr) return;
        const LevelIndex mirrorIndex(mirror, &rules_);
        for (const AListFiles* entry : *source) {
            if (ctx_.state.AbortRequested.load() || modesRefused_) return;
            if (entry->NameClash) continue;
            if (entry->IsFolder()) {
                if (const AListFiles* match = mirrorIndex.FindFolder(entry->Name)) {
                    Walk(entry->Papka.get(), match->Papka.get(), sourceFolder + entry->Name + "/",
                         mirrorFolder + match->Name + "/");
                }
                continue;
            }
            const AListFiles* copy = mirrorIndex.Find(entry->Name);
            if (copy == nullptr || copy->IsFolder() || copy->IsLink || entry->IsLink) continue;
            if (!rules_.SameTime(entry->DT, copy->DT) || copy->Size != entry->Size ||
                copy->Mode == entry->Mode) {
                continue;
            }
            Fix(sourceFolder + entry->Name, mirrorFolder + copy->Name);
        }
    }

  private:
    void Fix(const std::string& sourcePath, const std::string& mirrorPath) {
        // Both as they are now: a file changed since the listing is a later run's to copy.
        EntryInfo source;
        EntryInfo copy;
        if (!ctx_.fs.Lstat(sourcePath, source).ok() || !ctx_.fs.Lstat(mirrorPath, copy).ok()) {
            return;
        }
        if (source.kind != EntryKind::File || copy.kind != EntryKind::File ||
            source.size != copy.size ||
            !rules_.SameTime(platform::TwoSecondTime(source.mtimeSec),
                             platform::TwoSecondTime(copy.mtimeSec)) ||
            source.mode == copy.mode) {
            return;
        }
        // The copy keeps its own time: only its bits change.
        const platform::Status status =
            ctx_.fs.SetAttributes(mirrorPath, within_, source.mode, copy.mtimeSec, copy.mtimeNsec);
        // A drive that cannot keep the bits (refusing them, or taking them without effect) is
        // not asked again in this run, and is no failure: its copies hold the data. EPERM may
        // just mean a file of someone else, and is told.
        if (!status.ok() && status.error != EPERM && platform::ModesNeverKept(status.error)) {
            modesRefused_ = true;
            return;
        }
        if (!status.ok()) {
            ReportFailure(ctx_, FailedAction::Replace, mirrorPath, status);
            return;
        }
        EntryInfo after;
        if (ctx_.fs.Lstat(mirrorPath, after).ok() && after.mode != source.mode)
            modesRefused_ = true;
    }

    const EngineContext& ctx_;
    const std::string within_;
    const DestinationRules& rules_;
    bool modesRefused_ = false;
};

}  // namespace

void FixPermissionBits(const EngineContext& ctx, const AListZadan& task) {
    // The files-only mode writes into the user's own folder, whose files keep their bits; a
    // drive without permission bits has none to fix.
    if (ctx.state.settings.CopyOnlyFiles || !task.Destination.keepsPermissionBits) return;
    const WalkPlaces places = PlacesOf(task, false);
    ModeFixer(ctx, places.within, places.rules)
        .Walk(task.LisO.get(), task.LisK.get(), places.sourceFolder, places.destinationFolder);
}

}  // namespace twinfold
