#include "engine/analysis.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "engine/difference_scan.h"
#include "engine/exclusions.h"
#include "engine/execution.h"
#include "engine/file_ops.h"
#include "engine/scan.h"
#include "engine/validation.h"
#include "engine/window_relief.h"

namespace twinfold {

namespace {

constexpr int32_t kProgressFromEntries = 300;
constexpr int64_t kProgressFromBytes = 30000000;

void ClearCounts(AListZadan& task) {
    task.kud = task.kei = task.kzm = task.keiFolders = 0;
    task.kudRzm = task.keiRzm = task.kzmRzm = 0;
    task.pshl = false;
    task.leftOut = 0;
    task.Deletions = DeletionPlan{};
}

// The task's own patterns from the side file, and those given for this run alone.
std::shared_ptr<const ExclusionRules> ExclusionsOf(const ProgramState& state,
                                                   const AListZadan& task) {
    std::vector<std::string> patterns =
        state.sideSettings.TaskTextList(NestedDestination(task), kExcludePatternsKey);
    patterns.insert(patterns.end(), task.ExtraExclusions.begin(), task.ExtraExclusions.end());
    return std::make_shared<const ExclusionRules>(patterns);
}

// Counts what was left out and shows it in the plan, each entry once: seen from both trees, an
// entry both hold is noted twice.
void SettleLeftOut(AListZadan& task, const WalkPlaces& places, LeftOutList& list,
                   const PlanObserver* observer) {
    std::vector<LeftOutEntry> entries = list.Take();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LeftOutEntry& a, const LeftOutEntry& b) { return a.path < b.path; });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const LeftOutEntry& a, const LeftOutEntry& b) { return a.path == b.path; }),
        entries.end());
    task.leftOut = static_cast<int32_t>(entries.size());
    if (observer == nullptr || !*observer) return;
    for (const LeftOutEntry& entry : entries) {
        const PlanSide side{true, entry.size, entry.time};
        const std::string path = places.destinationFolder + entry.path;
        (*observer)({PlanAction::LeftOut, PlanReason::None, path,
                     entry.inMirror ? PlanSide{} : side, entry.inMirror ? side : PlanSide{}});
    }
}

// The files-only mode compares with the entries directly in Kuda, where its files go; nothing
// below them matters, so only that one level is read.
void ListTopLevel(const EngineContext& ctx, const std::string& folder, FileList& list) {
    FreeFileList(&list);
    // Kuda is the user's own folder here, not a mirror: nothing in it is a leftover of ours.
    std::vector<platform::EntryInfo> entries;
    if (!ctx.fs.ListFolder(AddBackslash(folder), entries).ok()) return;
    for (platform::EntryInfo& info : entries) {
        auto* record = new AListFiles;
        record->Name = std::move(info.name);
        record->DT = platform::TwoSecondTime(info.mtimeSec);
        const bool folderEntry = info.kind == platform::EntryKind::Folder;
        record->Size = folderEntry ? -1 : info.size;
        if (folderEntry) record->Papka = std::make_unique<FileList>();
        record->IsLink = info.kind == platform::EntryKind::Link;
        list.push_back(record);
    }
}

// The files-only mode needs every source file at once: its numbered names depend on all of
// them. The two sides are read side by side; each waits on the disk apart from the other.
void ReadFilesOnlyLists(const EngineContext& ctx, AListZadan& task, const WalkPlaces& places,
                        const ScanOptions& options) {
    const auto listMirror = [&ctx, &task, &places] {
        ListTopLevel(ctx, places.within, *task.LisK);
    };
    std::thread mirrorList;
    try {
        mirrorList = std::thread(listMirror);
    } catch (const std::system_error&) {
        listMirror();  // no thread to be had: one after the other
    }
    std::vector<std::string> driveOwn;
    ScanOptions sourceOptions = options;
    sourceOptions.exclusionTop = AddBackslash(task.Otkuda);
    ScanFolder(ctx.fs, task.Otkuda, *task.LisO, task.LisOnlyF.get(), sourceOptions,
               ctx.state.ScanTotal, &driveOwn);
    FreeFileList(task.LisO.get());  // the walks of this mode go by the flat list alone
    if (mirrorList.joinable()) mirrorList.join();
    for (const std::string& path : driveOwn) ReportLeftOut(ctx, path);
    const Settings& settings = ctx.state.settings;
    if (settings.CopyRandomly && settings.RandomIncludesFolders) ShuffleList(*task.LisOnlyF);
}

// The reading and counting of the analysis: long for a large tree, so it runs where
// WorkKeepingWindowAlive puts it. It touches only the task, the message, the reason row and the
// shared progress total. False when the task is refused (the message then holds the reason).
bool PlanTask(const EngineContext& ctx, AListZadan& task, std::string& message,
              const PlanObserver* observer, int* reasonRow) {
    ProgramState& state = ctx.state;
    const Settings& settings = state.settings;
    const bool filesOnly = settings.CopyOnlyFiles;
    ScanOptions options = ScanOptions::From(settings);
    task.Exclusions = ExclusionsOf(state, task);
    LeftOutList leftOut;
    options.exclusions = task.Exclusions.get();
    options.leftOut = &leftOut;
    // The drive decides how names and times compare: asked once, and kept for the run.
    task.Destination = ctx.fs.DescribeVolume(WriteFolder(task, filesOnly));
    // Owners off on purpose: neither compared nor given, in this run's steps and fixes.
    ctx.fs.KeepOwners(settings.KeepOwners);
    ctx.fs.VerifyCopies(settings.VerifyCopies);
    if (!settings.KeepOwners) task.Destination.keepsOwners = false;
    WalkPlaces places = PlacesOf(task, filesOnly);
    HardLinkGroups links;
    places.links = &links;
    places.observer = observer;
    places.exclusions = task.Exclusions.get();
    places.leftOut = &leftOut;
    FreeFileList(task.LisO.get());
    FreeFileList(task.LisOnlyF.get());
    FreeFileList(task.LisK.get());
    task.MirrorUnread = false;

    // The files-only mode writes into the user's own folder and deletes nothing: no account.
    DeletionTally tally(places.rules, places.destinationFolder);
    if (filesOnly) {
        ReadFilesOnlyLists(ctx, task, places, options);
    } else {
        platform::EntryInfo there;
        const bool mirrorExists = ctx.fs.Lstat(places.within, there).ok();
        int64_t mirrorEntries = 0;
        std::vector<std::string> unreadable;
        ScanDifferences(ctx, task.Otkuda, places.within, mirrorExists, options, places.rules,
                        *task.LisO, *task.LisK, &task.MirrorUnread, &mirrorEntries, &unreadable);
        // A source folder that cannot be read is passed by: its mirror stays as it is.
        const std::string top = AddBackslash(task.Otkuda);
        for (const std::string& folder : unreadable) {
            const std::string path = AddBackslash(folder);
            if (observer == nullptr || !*observer || path.size() <= top.size() ||
                path.compare(0, top.size(), top) != 0)
                continue;
            const std::string mirrorPath = places.destinationFolder + path.substr(top.size());
            (*observer)({PlanAction::Skipped, PlanReason::Unreadable, mirrorPath, {}, {}});
        }
        tally.AddMirrorEntries(mirrorEntries);
        places.tally = &tally;
    }
    FileList* sourceList = filesOnly ? task.LisOnlyF.get() : task.LisO.get();

    const int64_t totalBefore = state.progress.Total();
    ClearCounts(task);
    // Under "do not delete" only the program's own leftovers are planned for deletion.
    if (!filesOnly) {
        DeleteExtras(ctx, task, places, sourceList, task.LisK.get(), WalkMode::Count);
    }
    CopyNew(ctx, task, places, task.LisK.get(), sourceList, WalkMode::Count);
    ReplaceChanged(ctx, task, places, task.LisK.get(), sourceList, WalkMode::Count);
    task.Deletions = DeletionPlan{};
    if (!filesOnly) tally.Finish(task.Deletions);
    SettleLeftOut(task, places, leftOut, observer);

    // Refused before anything on disk changes when the bytes to write will not fit.
    if (!CheckFreeSpace(ctx, task, task.keiRzm + task.kzmRzm - BytesFreedFirst(ctx, task), message,
                        reasonRow)) {
        state.progress.AddTotal(totalBefore - state.progress.Total());
        ClearCounts(task);
        return false;
    }
    const int32_t entries = task.kud + task.kei + task.kzm;
    task.pshl = entries > kProgressFromEntries || state.progress.Total() > kProgressFromBytes;
    return true;
}

}  // namespace

AnalysisVerdict AnalyseTask(const EngineContext& ctx, AListZadan& task, const std::string& pairText,
                            std::string& message, const PlanObserver* observer) {
    ProgramState& state = ctx.state;
    AnalysisVerdict verdict;
    if (!ValidateTask(ctx, task, message, &verdict.reasonRow)) {
        ClearCounts(task);
        verdict.refused = true;
        return verdict;
    }
    state.RunPairsText += "   " + pairText;
    if (!task.LisO) task.LisO = std::make_unique<FileList>();
    if (!task.LisOnlyF) task.LisOnlyF = std::make_unique<FileList>();
    if (!task.LisK) task.LisK = std::make_unique<FileList>();

    bool accepted = true;
    WorkKeepingWindowAlive(ctx, [&](const EngineContext& here) {
        accepted = PlanTask(here, task, message, observer, &verdict.reasonRow);
    });
    if (!accepted) {
        verdict.refused = true;
        return verdict;
    }

    const int32_t entries = task.kud + task.kei + task.kzm;
    if (entries != 0) return verdict;
    if (auto origin = task.OsnZadan.lock(); origin && (task.SizeO < 0 || task.SizeK < 0)) {
        int64_t sourceSum = 0;
        int64_t destinationSum = 0;
        ComputeFolderSizes(ctx, *origin, sourceSum, destinationSum);
        task.SizeO = origin->SizeO;
        task.SizeK = origin->SizeK;
    }
    if (task.SizeO == task.SizeK) {
        message = ctx.Text(131);
        verdict.identical = true;
    }
    return verdict;
}

}  // namespace twinfold
