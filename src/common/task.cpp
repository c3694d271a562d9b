/*
 * Resets and inspects task records. The destructor and InitTask both free the file lists and the
 * deletion plan, weekdays convert to and from a bit mask, and paths are checked against the data
 * file's text limit.
 */
#include "common/task.h"

#include "common/utf16_text.h"

namespace twinfold {

AListZadan::~AListZadan() {
    FreeTaskLists(*this);
}

void FreeTaskLists(AListZadan& task) {
    FreeFileList(task.LisO.get());
    FreeFileList(task.LisOnlyF.get());
    FreeFileList(task.LisK.get());
    task.Deletions = DeletionPlan{};
}

void InitTask(AListZadan& task, bool allDays) {
    FreeTaskLists(task);
    task.Otkuda.clear();
    task.Kuda.clear();
    task.Prim.clear();
    task.Time = 0;
    task.Date = 0;
    task.DnNedel.fill(allDays);
    task.NaPause = false;
    task.Ostal = 0;
    task.SizeO = -1;
    task.SizeK = -1;
    task.LisO.reset();
    task.LisOnlyF.reset();
    task.LisK.reset();
    task.kud = 0;
    task.kudRzm = 0;
    task.kei = 0;
    task.keiRzm = 0;
    task.kzm = 0;
    task.kzmRzm = 0;
    task.pshl = false;
    task.BilZadan = false;
    task.RedTimZ = false;
    task.LastRun = AListZadan::RunMark::None;
    task.FromTaskList = false;
    task.OsnZadan.reset();
}

bool PathFitsDataFile(const std::string& path) {
    // Counted in UTF-16 units, as the file stores text, so a path of 299 units or more fails. "ж"
    // is two UTF-8 bytes but one unit.
    return Utf8ToUtf16(path).size() < kStoredTextUnits;
}

uint8_t WeekdayMask(const AListZadan& task) {
    // Monday and Sunday ticked set bits 1 and 7, giving a mask of 130.
    uint8_t mask = 0;
    for (int i = 0; i < 7; ++i) {
        if (task.DnNedel[i]) mask |= static_cast<uint8_t>(1u << (i + 1));
    }
    return mask;
}

void SetWeekdaysFromMask(AListZadan& task, uint8_t mask) {
    for (int i = 0; i < 7; ++i) task.DnNedel[i] = (mask >> (i + 1)) & 1u;
}

const std::string* PathMayBeCut(const AListZadan& task) {
    // Only entries made from TaskList are checked, since only their paths passed through the data
    // file.
    if (!task.FromTaskList) return nullptr;
    for (const std::string* path : {&task.Otkuda, &task.Kuda}) {
        if (!PathFitsDataFile(*path)) return path;
    }
    return nullptr;
}

}  // namespace twinfold
