#pragma once
// The worker that copies one large file while the step that needs it keeps the window alive,
// and the cancel test it asks between blocks.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "common/file_list.h"
#include "common/task.h"
#include "engine/engine_context.h"

namespace twinfold {

// Kinds of copy: what the worker counts on success.
constexpr uint8_t kCopyNew = 1;      // kei, keiRzm
constexpr uint8_t kCopyReplace = 2;  // kzm, kzmRzm

// Asked by the platform's copy between blocks: false (cancel) once the run is stopped or
// aborted. Reads two flags and nothing else.
bool ProgressRoutine(const ProgramState& state);

class TThread_CopyFile {
  public:
    // Starts the copy at once. `otcf` and `kdcf` end with "/"; `within` is the folder no write
    // may leave. The entry and the task must outlive the worker.
    TThread_CopyFile(const EngineContext& ctx, std::string otcf, std::string kdcf,
                     const AListFiles* AZFO, AListZadan* AZZadan, uint8_t ctsc, std::string within);
    // Waits for the copy to end (it is cancelled between blocks once the run stops).
    ~TThread_CopyFile();
    TThread_CopyFile(const TThread_CopyFile&) = delete;
    TThread_CopyFile& operator=(const TThread_CopyFile&) = delete;

    // Waits up to `ms` for CopyDone; true once it is set.
    bool WaitDone(int64_t ms);
    // The copy was cancelled: the file is not counted and left the progress total.
    bool Cancelled() const { return cancelled_; }

    // Copies the file and waits for it as a step does: processing window events on the main
    // thread, sleeping on a worker. Then reports the file's progress. True when copied.
    static void CopyAndWait(const EngineContext& ctx, const std::string& sourceFolder,
                            const std::string& destinationFolder, const AListFiles& entry,
                            AListZadan& task, uint8_t kind, const std::string& within);

  private:
    void Execute();

    EngineContext ctx_;
    std::string otcfz;
    std::string kdcfz;
    const AListFiles* AZFOz;
    AListZadan* AZZadanz;
    uint8_t ctscz;
    std::string within_;
    bool cancelled_ = false;

    std::mutex mutex_;
    std::condition_variable doneSignal_;
    bool CopyDone = false;
    std::thread thread_;
};

}  // namespace twinfold
