#include "engine/analysis.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "common/paths.h"
#include "engine/execution.h"
#include "engine/scan.h"
#include "engine/validation.h"

namespace twinfold {

namespace {

constexpr int32_t kProgressFromEntries = 300;
constexpr int64_t kProgressFromBytes = 30000000;

void ClearCounts(AListZadan& task) {
    task.kud = task.kei = task.kzm = 0;
    task.kudRzm = task.keiRzm = task.kzmRzm = 0;
    task.pshl = false;
}

// The files-only mode compares with the entries directly in Kuda, where its files go; nothing
// below them matters, so only that one level is read.
void ListTopLevel(const EngineContext& ctx, const std::string& folder, FileList& list) {
    FreeFileList(&list);
    platform::ListOptions options;
    options.removeStaleTemporaries = true;
    std::vector<platform::EntryInfo> entries;
    if (!ctx.fs.ListFolder(AddBackslash(folder), entries, options).ok()) return;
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

}  // namespace

void AnalyseTask(const EngineContext& ctx, AListZadan& task, const std::string& pairText,
                 std::string& message, const PlanObserver* observer) {
    ProgramState& state = ctx.state;
    const Settings& settings = state.settings;
    if (!ValidateTask(ctx, task, message)) {
        ClearCounts(task);
        return;
    }
    state.RunPairsText += "   " + pairText;
    if (!task.LisO) task.LisO = std::make_unique<FileList>();
    if (!task.LisOnlyF) task.LisOnlyF = std::make_unique<FileList>();
    if (!task.LisK) task.LisK = std::make_unique<FileList>();

    const bool filesOnly = settings.CopyOnlyFiles;
    const ScanOptions options = ScanOptions::From(settings);
    WalkPlaces places = PlacesOf(task, filesOnly);
    places.observer = observer;
    FreeFileList(task.LisOnlyF.get());
    FreeFileList(task.LisK.get());

    // The two trees are read side by side: each scan waits on the disk and the kernel apart
    // from the other, and they share nothing but the file system. The mirror's bytes are not
    // wanted; the latest scan total stays the source's.
    std::atomic<int64_t> mirrorBytes{0};
    const auto scanMirror = [&ctx, &task, &places, &options, &mirrorBytes, filesOnly] {
        platform::EntryInfo there;
        if (filesOnly) {
            ListTopLevel(ctx, places.within, *task.LisK);
        } else if (ctx.fs.Lstat(places.within, there).ok()) {
            ScanOptions mirrorOptions = options;
            mirrorOptions.RemoveStaleTemporaries = true;
            ScanFolder(ctx.fs, places.within, *task.LisK, nullptr, mirrorOptions, mirrorBytes);
        }
    };
    std::thread mirrorScan;
    try {
        mirrorScan = std::thread(scanMirror);
    } catch (const std::system_error&) {
        scanMirror();  // no thread to be had: one after the other
    }
    ScanFolder(ctx.fs, task.Otkuda, *task.LisO, filesOnly ? task.LisOnlyF.get() : nullptr, options,
               state.ScanTotal);
    if (mirrorScan.joinable()) mirrorScan.join();
    if (filesOnly && settings.CopyRandomly && settings.RandomIncludesFolders) {
        ShuffleList(*task.LisOnlyF);
    }
    FileList* sourceList = filesOnly ? task.LisOnlyF.get() : task.LisO.get();

    const int64_t totalBefore = state.progress.Total();
    ClearCounts(task);
    if (!settings.NoDelete && !filesOnly) {
        DeleteExtras(ctx, task, places, sourceList, task.LisK.get(), WalkMode::Count);
    }
    CopyNew(ctx, task, places, task.LisK.get(), sourceList, WalkMode::Count);
    ReplaceChanged(ctx, task, places, task.LisK.get(), sourceList, WalkMode::Count);

    // Refused before anything on disk changes when the bytes to write will not fit.
    if (!CheckFreeSpace(ctx, task, task.keiRzm + task.kzmRzm, message)) {
        state.progress.AddTotal(totalBefore - state.progress.Total());
        ClearCounts(task);
        return;
    }

    const int32_t entries = task.kud + task.kei + task.kzm;
    task.pshl = entries > kProgressFromEntries || state.progress.Total() > kProgressFromBytes;
    if (entries != 0) return;
    if (auto origin = task.OsnZadan.lock(); origin && (task.SizeO < 0 || task.SizeK < 0)) {
        int64_t sourceSum = 0;
        int64_t destinationSum = 0;
        ComputeFolderSizes(ctx, *origin, sourceSum, destinationSum);
        task.SizeO = origin->SizeO;
        task.SizeK = origin->SizeK;
    }
    if (task.SizeO == task.SizeK) message = ctx.Text(131);
}

}  // namespace twinfold
