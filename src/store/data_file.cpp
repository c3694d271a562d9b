/*
 * Turns the program state into the byte layout described in the header and back, packs and unpacks
 * it with LZSS, and checks what stands at the data file's path. Saving builds the layout, checks
 * the place, refuses a file whose load failed, writes atomically and then saves the side file;
 * only when all of that succeeds is Modified cleared. Loading checks the place, reads at most
 * kMaxDataFileBytes and parses into copies, so a failure leaves the state as it was. The side file
 * is loaded after every outcome except an unusable place or a read error. LayoutWriter and
 * LayoutReader hold the byte order and the text encoding for both directions.
 */
#include "store/data_file.h"

#include <algorithm>
#include <cerrno>

#include <cstring>
#include <optional>
#include <string_view>

#include "common/date_time.h"
#include "common/text_helpers.h"
#include "common/utf16_text.h"
#include "platform/clock.h"
#include "store/lzss.h"
#include "store/side_file.h"
#include "store/side_keys.h"

namespace twinfold {

namespace {

// The same level packs the data file and the recovery file.
constexpr uint32_t kCompressionLevel = 4;
// These 42 zero bytes sit between RandomIncludesFolders and the version texts; the reader skips
// the same count, so both sides must change together.
constexpr size_t kReservedBytes = 2 + 16 + 24;
// The reader reads and discards the same number of copies.
constexpr int kVersionTextCopies = 4;
// Otkuda, Kuda, Prim (empty), Time, Date, weekdays, NaPause.
constexpr size_t kSmallestTaskBytes = 3 * 2 + 8 + 4 + 1 + 1;

// ---------------------------------------------------------------------------------------------
// Writing

class LayoutWriter {
  public:
    void U8(uint8_t value) { bytes_.push_back(value); }
    void Bool(bool value) { U8(value ? 1 : 0); }
    // A negative value goes out as its two's-complement bytes through the unsigned cast.
    void I32(int32_t value) { LittleEndian(static_cast<uint32_t>(value), 4); }
    // The double's bits are copied unchanged, so the reader's memcpy restores the same value bit
    // for bit.
    void F64(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        LittleEndian(bits, 8);
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    // Units already cut to the limit by the caller.
    void Text(std::u16string_view units) {
        // Four bytes are given to each unit that needs two. For 3 units L is 12: 6 bytes of units,
        // then 6 zero bytes, of which the first two form the closing zero unit. With at most 299
        // units, L is at most 1196 and fits the two-byte length.
        const size_t length = 4 * units.size();
        LittleEndian(length, 2);
        // An empty text is the two-byte zero length alone, with no closing unit.
        if (length == 0) return;
        for (char16_t unit : units) LittleEndian(unit, 2);
        Zeros(length - 2 * units.size());  // the closing zero unit and the filler
    }

    // Moves the bytes out, leaving the writer empty.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

  private:
    void LittleEndian(uint64_t value, int size) {
        // Lowest byte first; any bits above `size` bytes are dropped.
        for (int i = 0; i < size; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    std::vector<uint8_t> bytes_;
};

// The text as the file keeps it: cut to the limit, never inside a surrogate pair.
std::u16string CutText(std::string_view text) {
    std::u16string units = Utf8ToUtf16(text);
    if (units.size() > kMaxTextUnits) units = std::u16string(CutUtf16(units, kMaxTextUnits));
    return units;
}

// Cuts the text in memory as well, where the file's limit must show in the program.
std::u16string CutTextInPlace(std::string& text) {
    std::u16string units = Utf8ToUtf16(text);
    if (units.size() > kMaxTextUnits) {
        units = std::u16string(CutUtf16(units, kMaxTextUnits));
        // The UTF-8 string is rewritten only when it was cut, so an uncut text is left byte for
        // byte as it was.
        text = Utf16ToUtf8(units);
    }
    return units;
}

// Drops the space and every byte below it from both ends. UTF-8 multibyte characters use bytes
// above 0x7F, so the unsigned cast keeps them.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// For "2.26a" the bytes are 6, 5 and the five characters, with no terminator. The parser starts
// reading at 1 + the first byte and compares the text whose length is the second byte.
void WriteVersion(LayoutWriter& out) {
    const size_t length = std::strlen(kDataFileVersion);
    out.U8(static_cast<uint8_t>(length + 1));
    out.U8(static_cast<uint8_t>(length));
    for (size_t i = 0; i < length; ++i) out.U8(static_cast<uint8_t>(kDataFileVersion[i]));
}

// ---------------------------------------------------------------------------------------------
// Reading: every read is checked against the end of the data; the first one that would pass it
// marks the whole layout as damaged.

class LayoutReader {
  public:
    // A start past the end fails the reader at once, so every later read gives zero or an empty
    // text.
    LayoutReader(std::span<const uint8_t> data, size_t start) : data_(data), pos_(start) {
        if (start > data.size()) ok_ = false;
    }

    bool ok() const { return ok_; }
    // Zero once any read has failed, so the task count check in ParseDataLayout then rejects the
    // layout.
    size_t Remaining() const { return ok_ ? data_.size() - pos_ : 0; }

    uint8_t U8() { return static_cast<uint8_t>(LittleEndian(1)); }
    bool Bool() { return U8() != 0; }
    int32_t I32() { return static_cast<int32_t>(static_cast<uint32_t>(LittleEndian(4))); }
    double F64() {
        const uint64_t bits = LittleEndian(8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Skip(size_t count) { Take(count); }

    // Keeps the units up to the first zero unit; with an odd L, the last byte forms no unit. A
    // length that passes the end fails the reader and gives an empty text.
    std::string Text() {
        const size_t length = static_cast<size_t>(LittleEndian(2));
        const uint8_t* bytes = Take(length);
        if (!bytes) return {};
        std::u16string units;
        for (size_t i = 0; i + 1 < length; i += 2) {
            const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
            if (unit == 0) break;
            units += unit;
        }
        return Utf16ToUtf8(units);
    }

  private:
    // The count is compared with the bytes left rather than added to pos_, so a huge count cannot
    // wrap around.
    const uint8_t* Take(size_t count) {
        if (!ok_ || data_.size() - pos_ < count) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* bytes = data_.data() + pos_;
        pos_ += count;
        return bytes;
    }

    uint64_t LittleEndian(size_t size) {
        const uint8_t* bytes = Take(size);
        if (!bytes) return 0;
        uint64_t value = 0;
        // Starts from the highest-addressed byte, so the bytes 0x34 0x12 give 0x1234.
        for (size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
        return value;
    }

    std::span<const uint8_t> data_;
    size_t pos_;
    bool ok_ = true;
};

}  // namespace

// A slash is added only when the folder lacks one at its end; an empty folder gives the bare file
// name.
std::string DataFilePath(const std::string& programDir) {
    if (programDir.empty() || programDir.back() == '/') return programDir + kDataFileName;
    return programDir + "/" + kDataFileName;
}

// With no obstacle, the system's message is returned, empty when there is none; otherwise the enum
// value picks the part of the row.
std::string DataFilePlace::Problem(const LanguageTable& language) const {
    if (obstacle == Obstacle::None) return problem;
    return RowPart(language.LangText(kDataFilePlaceRow), static_cast<size_t>(obstacle));
}

// A plain file reached through a link puts the target's path in `file`, so writes replace the
// target. A missing name keeps the path and stays usable unless it was a link to nothing. A failed
// look-up sets only `problem`, which also makes the place unusable.
DataFilePlace FindDataFile(const std::string& path) {
    DataFilePlace place;
    place.file = path;
    platform::FileTarget target;
    if (platform::Status status = platform::FindFileTarget(path, target); !status) {
        place.problem = status.Message();
        return place;
    }
    switch (target.kind) {
        case platform::FileKind::Missing:
            if (target.viaLink) place.obstacle = DataFilePlace::Obstacle::LinkToNothing;
            break;
        case platform::FileKind::Plain:
            place.file = target.path;
            place.exists = true;
            break;
        case platform::FileKind::Folder:
            place.obstacle = DataFilePlace::Obstacle::Folder;
            break;
        case platform::FileKind::Other:
            place.obstacle = DataFilePlace::Obstacle::Special;
            break;
    }
    return place;
}

// Task texts and LanguageFile are cut in the state itself; the button captions are trimmed and cut
// only in the written copy. The count is written minus one, so an empty list gives -1.
std::vector<uint8_t> BuildDataLayout(ProgramState& state) {
    Settings& s = state.settings;
    const WindowState& window = state.window;
    LayoutWriter out;

    WriteVersion(out);
    out.U8(s.SkinIndex);
    out.Bool(s.UseSound);
    out.I32(s.PopupSeconds);
    out.Bool(s.StartInTray);
    out.Bool(s.AutoStart);
    out.Bool(s.RunAllAtStart);
    out.I32(static_cast<int32_t>(state.TaskList.size()) - 1);
    for (const TaskPtr& task : state.TaskList) {
        out.Text(CutTextInPlace(task->Otkuda));
        out.Text(CutTextInPlace(task->Kuda));
        out.Text(CutTextInPlace(task->Prim));
        out.F64(task->Time);
        out.I32(task->Date);
        // The weekdays share one byte through WeekdayMask; SetWeekdaysFromMask unpacks it on load.
        out.U8(WeekdayMask(*task));
        out.Bool(task->NaPause);
    }
    out.U8(s.LanguageIndex);
    out.Text(CutTextInPlace(s.LanguageFile));
    out.Bool(s.DeletePassedTasks);
    out.Bool(s.NoDelete);
    out.Bool(s.UseRecycleBin);
    out.I32(window.PanelCopy1Width);
    out.Text(CutText(Trimmed(window.EditCopyBtn1)));
    out.Text(CutText(Trimmed(window.EditCopyBtn2)));
    out.Bool(s.PopupIfIdentical);
    out.Bool(s.ShowPopups);
    out.Bool(s.RunTodaysPassed);
    // ActivePageIndex is written here, while the parser fills SavedPageIndex.
    out.U8(window.ActivePageIndex);
    out.Bool(s.LimitFileSize);
    out.I32(s.FileSizeLimitMb);
    out.Bool(s.MainThreadCopy);
    out.Bool(s.ShowWarnings);
    out.Bool(s.WarnIfIdentical);
    out.Bool(s.CloseAfterSync);
    out.Bool(s.IncludeHidden);
    out.Bool(s.CopyRandomly);
    out.Bool(s.CopyOnlyFiles);
    out.Bool(s.RandomIncludesFolders);
    out.Zeros(kReservedBytes);
    const std::u16string version = Utf8ToUtf16(kDataFileVersion);
    for (int i = 0; i < kVersionTextCopies; ++i) out.Text(version);
    // The closing byte repeats the header's first byte, length + 1.
    out.U8(static_cast<uint8_t>(std::strlen(kDataFileVersion) + 1));
    return out.Take();
}

// Counts another writer (or a damaged disk) may have left outside what the settings allow take
// the nearest allowed one, so a pop-up never lasts zero seconds and a size limit never drops
// every file. Skin and language indexes are kept as they are: their users fall back themselves.
static void KeepInRange(Settings& s) {
    // For example, a stored PopupSeconds of 0 becomes 1 and a FileSizeLimitMb of -5 becomes 1; the
    // upper bounds are one day in seconds and 1048576 MB.
    s.PopupSeconds = std::clamp(s.PopupSeconds, 1, 86400);
    s.FileSizeLimitMb = std::clamp(s.FileSizeLimitMb, 1, 1048576);
}

DataFileResult ParseDataLayout(std::span<const uint8_t> layout, ProgramState& state) {
    // Both header bytes must be present before either is read.
    if (layout.size() < 2) return DataFileResult::Damaged;
    const size_t versionLength = layout[1];
    if (layout.size() - 2 < versionLength) return DataFileResult::Damaged;
    const std::string_view version(reinterpret_cast<const char*>(layout.data() + 2), versionLength);
    // A different version is recognised before any field is read, so its layout is never parsed.
    if (version != kDataFileVersion) return DataFileResult::OtherVersion;

    // Everything goes into copies first: a layout that breaks off half-way loads nothing.
    LayoutReader in(layout, 1 + static_cast<size_t>(layout[0]));
    Settings s = state.settings;
    WindowState window = state.window;
    std::vector<TaskPtr> tasks;

    s.SkinIndex = in.U8();
    s.UseSound = in.Bool();
    s.PopupSeconds = in.I32();
    s.StartInTray = in.Bool();
    s.AutoStart = in.Bool();
    s.RunAllAtStart = in.Bool();
    // Widened to 64 bits before adding one, so a stored INT32_MAX cannot overflow; -1 gives zero
    // tasks.
    const int64_t taskCount = static_cast<int64_t>(in.I32()) + 1;
    // Each task takes at least kSmallestTaskBytes (20), so a count beyond what the remaining bytes
    // allow is damage before anything is reserved. With 200 bytes left, at most 10 tasks pass.
    if (!in.ok() || taskCount < 0 ||
        static_cast<uint64_t>(taskCount) > in.Remaining() / kSmallestTaskBytes) {
        return DataFileResult::Damaged;
    }
    tasks.reserve(static_cast<size_t>(taskCount));
    // The loop stops once a read fails, and the check after the last field then rejects the
    // layout.
    for (int64_t i = 0; i < taskCount && in.ok(); ++i) {
        auto task = std::make_shared<AListZadan>();
        // Each task starts from InitTask's values, so any field the file does not keep has
        // InitTask's value.
        InitTask(*task, false);
        task->Otkuda = in.Text();
        task->Kuda = in.Text();
        task->Prim = in.Text();
        task->Time = in.F64();
        task->Date = in.I32();
        SetWeekdaysFromMask(*task, in.U8());
        task->NaPause = in.Bool();
        tasks.push_back(std::move(task));
    }
    s.LanguageIndex = in.U8();
    s.LanguageFile = in.Text();
    s.DeletePassedTasks = in.Bool();
    s.NoDelete = in.Bool();
    s.UseRecycleBin = in.Bool();
    window.PanelCopy1Width = in.I32();
    window.EditCopyBtn1 = in.Text();
    window.EditCopyBtn2 = in.Text();
    s.PopupIfIdentical = in.Bool();
    s.ShowPopups = in.Bool();
    s.RunTodaysPassed = in.Bool();
    window.SavedPageIndex = in.U8();
    s.LimitFileSize = in.Bool();
    s.FileSizeLimitMb = in.I32();
    s.MainThreadCopy = in.Bool();
    s.ShowWarnings = in.Bool();
    s.WarnIfIdentical = in.Bool();
    s.CloseAfterSync = in.Bool();
    s.IncludeHidden = in.Bool();
    s.CopyRandomly = in.Bool();
    s.CopyOnlyFiles = in.Bool();
    s.RandomIncludesFolders = in.Bool();
    in.Skip(kReservedBytes);
    // The copies are read only to move past them; they are not compared.
    for (int i = 0; i < kVersionTextCopies; ++i) in.Text();
    // The closing byte is never needed, so a file without it still loads.
    if (!in.ok()) return DataFileResult::Damaged;

    // Applied to the copy before it replaces the state's settings.
    KeepInRange(s);
    state.settings = std::move(s);
    state.window = std::move(window);
    // Appended, not replaced: tasks already in TaskList stay ahead of the loaded ones.
    for (TaskPtr& task : tasks) state.TaskList.push_back(std::move(task));
    return DataFileResult::Loaded;
}

DataFileResult ParseDataFile(std::span<const uint8_t> packed, ProgramState& state) {
    uint32_t size = 0;
    // The announced size is checked before Uncompress runs, so a stream claiming more than 64 MiB
    // is refused first.
    if (HS_LZSS_Uncompress::GetUncompressedSize(packed, size) != 0 || size > kMaxDataFileBytes) {
        return DataFileResult::Damaged;
    }
    std::vector<uint8_t> layout;
    if (HS_LZSS_Uncompress::Uncompress(packed, layout) != 0) return DataFileResult::Damaged;
    return ParseDataLayout(layout, state);
}

namespace {

// The side file goes with the data file; its own damage never stops the data file loading.
void LoadSideSettings(ProgramState& state, UserInterface& ui, const std::string& dataPath) {
    const std::string sidePath = SideFilePath(dataPath);
    std::string reason;
    // An earlier damaged mark for this side file is cleared, so only a new failure sets it again.
    if (state.DamagedSideFile == sidePath) state.DamagedSideFile.clear();
    const SideFileResult result = LoadSideFile(sidePath, state.sideSettings, reason);
    // Runs on every result, a damaged side file included.
    TakeSideValues(state);
    if (result != SideFileResult::Damaged) return;
    // Kept as it is until the first save needs its place; then it is set aside, never lost.
    state.DamagedSideFile = sidePath;
    ui.WarningBox(state.Language.LangText(kSideFileUnreadRow) + " " + sidePath + ":\r\r" +
                      std::string(15, ' ') + reason + "\r\r" +
                      state.Language.LangText(kSideFileDefaultsRow),
                  /*suppressible=*/false, BoxPicture::Alarmed);
}

// Saves the side file when one of its values changed: empty, or why it could not.
std::string SaveSideSettings(ProgramState& state, const std::string& dataPath) {
    KeepSideValues(state);
    if (!state.sideSettings.Changed()) return {};
    const std::string sidePath = SideFilePath(dataPath);
    // A side file that failed to load is renamed aside before it is overwritten. A rename that
    // fails because the file is already gone is no error; the mark is cleared only after that.
    if (state.DamagedSideFile == sidePath) {
        std::string keptAs;
        const platform::Status aside =
            SetFileAside(sidePath, "damaged", platform::SystemClock().Now(), keptAs);
        if (!aside && aside.error != ENOENT) return sidePath + ": " + aside.Message();
        state.DamagedSideFile.clear();
    }
    const platform::Status status = SaveSideFile(sidePath, state.sideSettings);
    return status ? std::string() : sidePath + ": " + status.Message();
}

}  // namespace

bool SaveDataFile(ProgramState& state, UserInterface& ui, const std::string& path,
                  const platform::WriteFault& fault) {
    std::string reason;
    // The quiet save does all the work; this adds only the warning box with its reason.
    if (SaveDataFileQuietly(state, path, reason, fault)) return true;
    ui.WarningBox(state.Language.LangText(kDataFileNotSavedRow) + " " + path + ":\r\r" +
                      std::string(15, ' ') + reason,
                  /*suppressible=*/false, BoxPicture::Alarmed);
    return false;
}

std::string RecoveryFilePath(const std::string& dataPath) {
    return dataPath + ".recovery";
}

// Uses the same layout and level as the data file and reports EINVAL when packing fails;
// BuildDataLayout still cuts the texts in memory.
platform::Status SaveRecoveryFile(ProgramState& state, const std::string& dataPath) {
    std::vector<uint8_t> packed;
    if (HS_LZSS_Compress::Compress(BuildDataLayout(state), packed, kCompressionLevel) != 0)
        return platform::Status::Fail(EINVAL);
    return platform::WriteFileAtomically(RecoveryFilePath(dataPath), packed);
}

// Only the date goes into the name, so a second set-aside on the same day finds the name taken and
// SetFileAside adds a number.
std::string AsideFileName(const std::string& path, const std::string& label, TDateTime now) {
    const DateParts date = DecodeDate(now);
    return path + "." + label + "-" + std::to_string(date.year) + "-" + TwoDigits(date.month) +
           "-" + TwoDigits(date.day);
}

platform::Status SetFileAside(const std::string& path, const std::string& label, TDateTime now,
                              std::string& keptAs) {
    const std::string base = AsideFileName(path, label, now);
    // Tries base, then base-2, base-3 and so on up to base-1000. It stops at success, at any error
    // other than EEXIST, or at the thousandth name, and returns that status as it is.
    for (int n = 1;; ++n) {
        keptAs = n == 1 ? base : base + "-" + std::to_string(n);
        const platform::Status status = platform::RenameWithoutReplacing(path, keptAs);
        if (status || status.error != EEXIST || n >= 1000) return status;
    }
}

bool SaveDataFileQuietly(ProgramState& state, const std::string& path, std::string& reason,
                         const platform::WriteFault& fault) {
    const std::vector<uint8_t> layout = BuildDataLayout(state);
    std::vector<uint8_t> packed;
    reason.clear();
    // The layout is built before the place is checked, so texts are cut in memory even when
    // nothing is written.
    const DataFilePlace place = FindDataFile(path);
    // This check comes first, so a file whose load failed is refused even when its place looks
    // usable.
    if (!state.UnreadDataFile.empty() && state.UnreadDataFile == path) {
        // Its tasks are not in memory: saving would lose them.
        reason = state.Language.LangText(kDataFileKeptUnreadRow);
    } else if (!place.usable()) {
        reason = place.Problem(state.Language);
    } else if (HS_LZSS_Compress::Compress(layout, packed, kCompressionLevel) != 0) {
        // Cannot happen with this layout (its zero fields alone pack by far more than 16 bytes),
        // but if it did, the changes would be lost: say so rather than pretend they were saved.
        reason = state.Language.LangText(kDataDoesNotPackRow);
    } else if (platform::Status status = platform::WriteFileAtomically(place.file, packed, fault);
               !status) {
        reason = status.Message();
    }
    // The side file is saved only after the data file was written. If it fails, the result is
    // still false and Modified stays set, though the data file has already been replaced.
    if (reason.empty()) reason = SaveSideSettings(state, path);
    if (!reason.empty()) return false;
    state.Modified = false;
    return true;
}

DataFileResult LoadDataFile(ProgramState& state, UserInterface& ui, const std::string& path,
                            bool tellDamaged) {
    // Marks the path as unread, which makes SaveDataFileQuietly refuse to overwrite it, then tells
    // the user.
    auto unreadable = [&](const std::string& reason) {
        state.UnreadDataFile = path;
        ui.WarningBox(state.Language.LangText(kDataFileUnreadableRow) + " " + path + ":\r\r" +
                          std::string(15, ' ') + reason,
                      /*suppressible=*/false, BoxPicture::Alarmed);
        return DataFileResult::Unreadable;
    };
    // Clears an earlier unread mark for this path, so a later load that succeeds allows saving
    // again.
    if (state.UnreadDataFile == path) state.UnreadDataFile.clear();
    const DataFilePlace place = FindDataFile(path);
    if (!place.usable()) return unreadable(place.Problem(state.Language));
    if (!place.exists) {
        LoadSideSettings(state, ui, path);
        return DataFileResult::Missing;
    }
    std::vector<uint8_t> packed;
    const platform::Status status = platform::ReadWholeFile(place.file, packed, kMaxDataFileBytes);
    // Too large to be a data file is damage; any other failure is the system's and is told.
    if (!status && status.error != EFBIG) return unreadable(status.Message());
    const DataFileResult result = status ? ParseDataFile(packed, state) : DataFileResult::Damaged;
    if (result == DataFileResult::Damaged && tellDamaged) {
        ui.WarningBox(state.Language.LangText(kDataFileDamagedRow), /*suppressible=*/true,
                      BoxPicture::Alarmed);
    }
    // Runs after the parse whatever it gave, OtherVersion and Damaged included.
    LoadSideSettings(state, ui, path);
    return result;
}

}  // namespace twinfold
