/*
 * Tests the data file. BuildDataLayout turns a ProgramState into a byte layout and ParseDataLayout
 * reads one back; SaveDataFile packs the layout with LZSS and writes it, and LoadDataFile undoes
 * that. LoadDataFile reports Loaded, Missing, OtherVersion, Damaged or Unreadable and shows its
 * boxes through a recording UI. The Layout helper builds expected bytes field by field, separately
 * from the writer, so the writer is checked against it. Other tests cover cutting texts to 299
 * units, clamping values into range, links, paths that cannot be read, a write failing at each
 * step, and the refusal to overwrite a file a load could not read.
 */
#include "store/data_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/utf16_text.h"
#include "store/lzss.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

// What the Russian table says stands in the data file's place.
std::string PlaceText(DataFilePlace::Obstacle obstacle) {
    // Only the obstacle is set; Problem then picks the matching text from the language table,
    // which the cases below use as their expected reason.
    DataFilePlace place;
    place.obstacle = obstacle;
    return place.Problem(LanguageTable());
}

using Bytes = std::vector<uint8_t>;
using testing::TempDir;

// The box text a damaged file must produce with the built-in language table.
constexpr char kDamagedText[] = "Не могу открыть фаил данных.";

using RecordingUi = testing::RecordingUserInterface;

// The layout assembled from its table, field by field, apart from the writer under test.
class Layout {
  public:
    // Every other builder goes through this, so all bytes land in order in bytes.
    Layout& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Layout& I32(int32_t v) {
        // Little-endian, low byte first: I32(500) gives F4 01 00 00, and I32(-1) gives FF FF FF FF
        // through the unsigned cast.
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Layout& Raw(std::initializer_list<uint8_t> v) {
        bytes.insert(bytes.end(), v);
        return *this;
    }
    Layout& Zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // L = 4n, then the n units, a zero unit and zero filler.
    Layout& Text(std::u16string_view units) {
        const size_t length = 4 * units.size();
        // The length is written as two bytes, low first.
        U8(static_cast<uint8_t>(length)).U8(static_cast<uint8_t>(length >> 8));
        // An empty text is only its two zero length bytes, with no zero unit after it.
        if (length == 0) return *this;
        for (char16_t u : units) U8(static_cast<uint8_t>(u)).U8(static_cast<uint8_t>(u >> 8));
        // 4n − 2n = 2n zero bytes follow the units: the first two are the zero unit, the rest
        // filler. For "/a", L = 8, then four unit bytes and four zeros.
        return Zeros(length - 2 * units.size());
    }
    // The head: a first byte counting the head bytes after it (6 = the 5 and five characters), the
    // version text's length, then the text itself.
    Layout& Version() { return Raw({6, 5, '2', '.', '2', '6', 'a'}); }
    Layout& DefaultTail() {
        // Settings after the tasks, all at their defaults, window state untouched.
        U8(0).Text(u"").U8(1).U8(0).U8(0).I32(500).Text(u"").Text(u"");
        U8(0).U8(1).U8(1).U8(0).U8(0).I32(1024);
        Raw({1, 1, 0, 0, 1, 0, 0, 0});  // IncludeHidden on: dot-files are data
        return Closing();
    }
    // 42 zero bytes, four version texts and a final byte 6; the reader test shows this last byte
    // may be missing.
    Layout& Closing() {
        Zeros(42);
        for (int i = 0; i < 4; ++i) Text(u"2.26a");
        return U8(6);
    }
    Bytes bytes;
};

// The packer must return 0; what it produces is what LoadDataFile expects to read from disk.
Bytes Pack(const Bytes& layout) {
    Bytes packed;
    EXPECT_EQ(HS_LZSS_Compress::Compress(layout, packed, 4), 0);
    return packed;
}

TaskPtr NewTask(const std::string& from, const std::string& to, const std::string& note,
                double time, int32_t date, uint8_t weekdays, bool paused) {
    auto task = std::make_shared<AListZadan>();
    // NewTask keeps the defaults set by InitTask for every field it does not set itself.
    InitTask(*task, false);
    task->Otkuda = from;
    task->Kuda = to;
    task->Prim = note;
    task->Time = time;
    task->Date = date;
    // The weekday mask is turned into the task's own field, and WeekdayMask turns it back for
    // comparison.
    SetWeekdaysFromMask(*task, weekdays);
    task->NaPause = paused;
    return task;
}

// Lists the folder's entry names, used to show a failed save left no temporary file behind.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

void ExpectDefaults(const ProgramState& state) {
    // Compared with a freshly built Settings, so these checks follow any change to the defaults.
    const Settings defaults;
    EXPECT_TRUE(state.TaskList.empty());
    EXPECT_EQ(state.settings.SkinIndex, defaults.SkinIndex);
    EXPECT_EQ(state.settings.PopupSeconds, defaults.PopupSeconds);
    EXPECT_EQ(state.settings.LanguageFile, defaults.LanguageFile);
    EXPECT_EQ(state.settings.FileSizeLimitMb, defaults.FileSizeLimitMb);
    EXPECT_EQ(state.window.PanelCopy1Width, 500);
    EXPECT_EQ(state.window.SavedPageIndex, 1);  // a first start shows the tasks page
}

TEST(DataFile, DefaultsWithoutTasksMatchTheLayout) {
    // Written out byte by byte: no tasks gives -1 at offset 16 and the settings from offset 20.
    const Bytes expected = {
        6,    5,    '2',  '.',  '2', '6', 'a',  // version
        81,   1,    60,   0,    0,   0,   0,   0,
        0,                          // skin, sound, pop-up seconds, tray, autostart, run all
        0xFF, 0xFF, 0xFF, 0xFF,     // no tasks
        0,    0,    0,              // language index, empty language file
        1,    0,    0,              // delete passed, no delete, recycle bin
        0xF4, 0x01, 0,    0,        // left pane width 500
        0,    0,    0,    0,        // two empty pane paths
        0,    1,    1,    0,        // pop-up if identical, pop-ups, today's passed, page
        0,    0x00, 0x04, 0,    0,  // size limit off, 1024 MB
        1,    1,    0,    0,    1,   0,   0,   0,  // main thread ... random includes folders
    };
    ProgramState state;
    const Bytes layout = BuildDataLayout(state);
    // The prefix must equal the table, and the rest must be only the closing part; then the same
    // must come from the Layout builders.
    ASSERT_GT(layout.size(), expected.size());
    EXPECT_EQ(Bytes(layout.begin(), layout.begin() + expected.size()), expected);
    Layout tail;
    tail.Closing();
    EXPECT_EQ(Bytes(layout.begin() + expected.size(), layout.end()), tail.bytes);
    EXPECT_EQ(layout,
              Layout().Version().Raw({81, 1, 60, 0, 0, 0, 0, 0, 0}).I32(-1).DefaultTail().bytes);
}

TEST(DataFile, TasksAndWindowStateMatchTheLayoutBothWays) {
    ProgramState state;
    // Mask 0x82 stands for Monday and Sunday, as the layout comment below says.
    state.TaskList.push_back(NewTask("/a", "Б", "", 0.5, 45000, 0x82, true));
    state.TaskList.push_back(NewTask("", "/b", "x", 0, 0, 0xFE, false));
    // A negative width is kept as it is, both written and read.
    state.window.PanelCopy1Width = -7;
    // Spaces and tabs around the pane path are dropped: the layout holds "/home/u/Фото", and that
    // is what loads back.
    state.window.EditCopyBtn1 = " \t/home/u/Фото  ";
    // The stray byte is written as the unit 0xDCFF and comes back as the same byte, so paths that
    // are not UTF-8 survive the trip.
    state.window.EditCopyBtn2 = "\xff";  // a byte that is not UTF-8
    // The active page is stored and loads back as SavedPageIndex.
    state.window.ActivePageIndex = 2;

    Layout expected;
    // Two tasks are stored as 1: the field holds the count minus one, so no tasks gives −1 and one
    // task gives 0.
    expected.Version().Raw({81, 1, 60, 0, 0, 0, 0, 0, 0}).I32(1);
    // "/a": L = 8 with two bytes of filler; "Б": L = 4, no filler; empty note: L = 0.
    expected.Raw({8, 0, '/', 0, 'a', 0, 0, 0, 0, 0, 4, 0, 0x11, 0x04, 0, 0, 0, 0});
    // The time as a little-endian IEEE double.
    expected.Raw({0, 0, 0, 0, 0, 0, 0xE0, 0x3F});  // 0.5
    expected.Raw({0xC8, 0xAF, 0, 0, 0x82, 1});     // 45000, Monday and Sunday, paused
    // Second task: an empty from text, then "/b" and "x", then eight zero bytes for time 0.0, date
    // 0, mask 0xFE and not paused.
    expected.Text(u"").Text(u"/b").Text(u"x").Zeros(8).I32(0).U8(0xFE).U8(0);
    expected.U8(0).Text(u"").U8(1).U8(0).U8(0).I32(-7);
    expected.Text(u"/home/u/Фото").Text(u"\xDCFF");
    expected.U8(0).U8(1).U8(1).U8(2).U8(0).I32(1024).Raw({1, 1, 0, 0, 1, 0, 0, 0}).Closing();
    EXPECT_EQ(BuildDataLayout(state), expected.bytes);

    ProgramState loaded;
    // Reading the hand-built bytes back checks that reader and writer agree.
    ASSERT_EQ(ParseDataLayout(expected.bytes, loaded), DataFileResult::Loaded);
    ASSERT_EQ(loaded.TaskList.size(), 2u);
    const AListZadan& first = *loaded.TaskList[0];
    EXPECT_EQ(first.Otkuda, "/a");
    EXPECT_EQ(first.Kuda, "Б");
    EXPECT_EQ(first.Prim, "");
    EXPECT_EQ(first.Time, 0.5);
    EXPECT_EQ(first.Date, 45000);
    EXPECT_EQ(WeekdayMask(first), 0x82);
    EXPECT_TRUE(first.NaPause);
    EXPECT_EQ(loaded.TaskList[1]->Prim, "x");
    EXPECT_EQ(loaded.window.PanelCopy1Width, -7);
    EXPECT_EQ(loaded.window.EditCopyBtn1, "/home/u/Фото");
    EXPECT_EQ(loaded.window.EditCopyBtn2, "\xff");
    EXPECT_EQ(loaded.window.SavedPageIndex, 2);
}

TEST(DataFile, ReaderFollowsTheLengthByteAndIgnoresFiller) {
    // A file written elsewhere: the head's first byte places the settings, a text ends at its
    // first zero unit whatever follows, odd lengths and a missing closing byte are tolerated.
    Layout file;
    file.Raw({8, 5, '2', '.', '2', '6', 'a', 0xEE, 0xEE});  // two bytes skipped by byte 0
    // Skin 3, pop-up seconds 16 and a run-all byte of 2, which loads as true; I32(0) means one
    // task.
    file.Raw({3, 0, 0x10, 0, 0, 0, 0, 0, 2}).I32(0);
    // L = 6 is not a multiple of 4; the text still ends at the first zero unit, and the reader
    // goes on after all six bytes.
    file.Raw({6, 0, 'q', 0, 0, 0, 'z', 0});  // "q", then junk in the filler
    // L = 3 is odd: "r", then a zero unit; then an empty note, a time of 1.0 and the date 10000.
    file.Raw({3, 0, 'r', 0, 0}).Text(u"").Raw({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}).I32(10000);
    file.Raw({0x03, 7});  // weekday bit 0 ignored, non-zero Boolean
    // Language index 1 and file "lang.lng"; the second of the next three bytes is 2, and NoDelete
    // loads as true from it.
    file.U8(1).Text(u"lang.lng").Raw({0, 2, 0}).I32(300).Text(u"").Text(u"");
    // The page comes back as 3 and the size limit as 5; then 42 zero bytes follow, with no closing
    // byte after the texts.
    file.Raw({0, 0, 0, 3, 1}).I32(5).Raw({0, 0, 1, 1, 1, 1, 1, 1}).Zeros(42);
    for (int i = 0; i < 4; ++i) file.Text(u"anything");

    ProgramState state;
    ASSERT_EQ(ParseDataLayout(file.bytes, state), DataFileResult::Loaded);
    EXPECT_EQ(state.settings.SkinIndex, 3);
    EXPECT_EQ(state.settings.PopupSeconds, 16);
    EXPECT_TRUE(state.settings.RunAllAtStart);
    ASSERT_EQ(state.TaskList.size(), 1u);
    EXPECT_EQ(state.TaskList[0]->Otkuda, "q");
    EXPECT_EQ(state.TaskList[0]->Kuda, "r");
    EXPECT_EQ(state.TaskList[0]->Time, 1.0);
    EXPECT_EQ(state.TaskList[0]->Date, 10000);
    EXPECT_EQ(WeekdayMask(*state.TaskList[0]), 0x02);
    EXPECT_TRUE(state.TaskList[0]->NaPause);
    EXPECT_EQ(state.settings.LanguageIndex, 1);
    EXPECT_EQ(state.settings.LanguageFile, "lang.lng");
    EXPECT_TRUE(state.settings.NoDelete);
    EXPECT_EQ(state.window.SavedPageIndex, 3);
    EXPECT_EQ(state.settings.FileSizeLimitMb, 5);
    EXPECT_FALSE(state.settings.ShowWarnings);
    EXPECT_TRUE(state.settings.RandomIncludesFolders);
}

TEST(DataFile, SaveAndLoadReturnEveryField) {
    TempDir dir;
    // The name Posl.ofs is joined to the folder, and for "/" no slash is doubled.
    const std::string path = DataFilePath(dir.path());
    EXPECT_EQ(path, dir.path() + "/Posl.ofs");
    EXPECT_EQ(DataFilePath("/"), "/Posl.ofs");

    ProgramState state;
    Settings& s = state.settings;
    // Every stored setting away from its default.
    s.UseRecycleBin = s.IncludeHidden = s.NoDelete = true;
    s.SkinIndex = 200;
    s.UseSound = s.ShowWarnings = s.ShowPopups = false;
    s.WarnIfIdentical = s.PopupIfIdentical = true;
    s.PopupSeconds = 86400;
    s.StartInTray = s.AutoStart = s.RunAllAtStart = true;
    s.LanguageIndex = 2;
    s.LanguageFile = "/opt/мова.lng";
    s.DeletePassedTasks = s.RunTodaysPassed = s.MainThreadCopy = false;
    s.CloseAfterSync = s.LimitFileSize = s.CopyRandomly = true;
    s.RandomIncludesFolders = s.CopyOnlyFiles = true;
    s.FileSizeLimitMb = 1048576;
    s.RememberSyncs = true;
    // The fourth value is the one that comes back as SavedPageIndex.
    state.window = {777, "/left path", "/right 😀", 3, 0};
    state.TaskList.push_back(
        NewTask("/data/\xff\xfe name", "/backup/☃", "note 😀", 0.75, 9999, 0x54, false));
    // A time whose fraction has no exact short binary form; EXPECT_EQ on the loaded double shows
    // it is stored without loss.
    state.TaskList.push_back(NewTask("/x", "/y", "", 23.0 / 24 + 59.0 / 1440, 10000, 0, true));
    // History is not part of the data file and loads empty.
    state.HistoryList.push_back(std::make_shared<AListZadany>());
    state.Modified = true;

    RecordingUi ui;
    ASSERT_TRUE(SaveDataFile(state, ui, path));
    // A successful save clears Modified.
    EXPECT_FALSE(state.Modified);
    EXPECT_TRUE(ui.boxes.empty());

    ProgramState loaded;
    ASSERT_EQ(LoadDataFile(loaded, ui, path), DataFileResult::Loaded);
    EXPECT_TRUE(ui.boxes.empty());
    const Settings& l = loaded.settings;
    EXPECT_EQ(l.UseRecycleBin, s.UseRecycleBin);
    EXPECT_EQ(l.IncludeHidden, s.IncludeHidden);
    EXPECT_EQ(l.NoDelete, s.NoDelete);
    EXPECT_EQ(l.SkinIndex, s.SkinIndex);
    EXPECT_EQ(l.UseSound, s.UseSound);
    EXPECT_EQ(l.ShowWarnings, s.ShowWarnings);
    EXPECT_EQ(l.WarnIfIdentical, s.WarnIfIdentical);
    EXPECT_EQ(l.ShowPopups, s.ShowPopups);
    EXPECT_EQ(l.PopupIfIdentical, s.PopupIfIdentical);
    EXPECT_EQ(l.PopupSeconds, s.PopupSeconds);
    EXPECT_EQ(l.StartInTray, s.StartInTray);
    EXPECT_EQ(l.AutoStart, s.AutoStart);
    EXPECT_EQ(l.RunAllAtStart, s.RunAllAtStart);
    EXPECT_EQ(l.LanguageIndex, s.LanguageIndex);
    EXPECT_EQ(l.LanguageFile, s.LanguageFile);
    EXPECT_EQ(l.DeletePassedTasks, s.DeletePassedTasks);
    EXPECT_EQ(l.RunTodaysPassed, s.RunTodaysPassed);
    EXPECT_EQ(l.CloseAfterSync, s.CloseAfterSync);
    EXPECT_EQ(l.LimitFileSize, s.LimitFileSize);
    EXPECT_EQ(l.FileSizeLimitMb, s.FileSizeLimitMb);
    EXPECT_EQ(l.MainThreadCopy, s.MainThreadCopy);
    EXPECT_EQ(l.CopyRandomly, s.CopyRandomly);
    EXPECT_EQ(l.RandomIncludesFolders, s.RandomIncludesFolders);
    EXPECT_EQ(l.CopyOnlyFiles, s.CopyOnlyFiles);
    EXPECT_FALSE(l.RememberSyncs);  // never stored
    EXPECT_EQ(loaded.window.PanelCopy1Width, 777);
    EXPECT_EQ(loaded.window.EditCopyBtn1, "/left path");
    EXPECT_EQ(loaded.window.EditCopyBtn2, "/right 😀");
    EXPECT_EQ(loaded.window.SavedPageIndex, 3);
    EXPECT_TRUE(loaded.HistoryList.empty());

    ASSERT_EQ(loaded.TaskList.size(), state.TaskList.size());
    for (size_t i = 0; i < state.TaskList.size(); ++i) {
        SCOPED_TRACE(i);
        const AListZadan& a = *state.TaskList[i];
        const AListZadan& b = *loaded.TaskList[i];
        EXPECT_EQ(b.Otkuda, a.Otkuda);
        EXPECT_EQ(b.Kuda, a.Kuda);
        EXPECT_EQ(b.Prim, a.Prim);
        EXPECT_EQ(b.Time, a.Time);
        EXPECT_EQ(b.Date, a.Date);
        EXPECT_EQ(b.DnNedel, a.DnNedel);
        EXPECT_EQ(b.NaPause, a.NaPause);
        // Fields the file does not hold load as −1 and false.
        EXPECT_EQ(b.SizeO, -1);
        EXPECT_FALSE(b.BilZadan);
    }
}

TEST(DataFile, TextsAreCutTo299Units) {
    ProgramState state;
    std::string longNote;
    for (int i = 0; i < 300; ++i) longNote += "я";
    // The 299th unit is the first half of a pair: the cut keeps the pair whole by dropping it.
    const std::string pairAtCut = std::string(298, 'a') + "😀b";
    const std::string longPane(400, 'p');
    state.TaskList.push_back(NewTask(pairAtCut, "/k", longNote, 0, 0, 0, false));
    state.settings.LanguageFile = std::string(300, 'f');
    state.window.EditCopyBtn1 = longPane;

    const Bytes layout = BuildDataLayout(state);
    // Building the layout cuts the task texts and the language file in place: 299 "я" are 598
    // UTF-8 bytes. The pair cut at 299 is dropped whole.
    EXPECT_EQ(state.TaskList[0]->Prim, longNote.substr(0, 299 * 2));
    EXPECT_EQ(state.TaskList[0]->Otkuda, std::string(298, 'a'));
    EXPECT_EQ(state.settings.LanguageFile, std::string(299, 'f'));
    EXPECT_EQ(state.window.EditCopyBtn1, longPane);  // the pane's own text stays

    // The task's first text: L = 4 * 298.
    EXPECT_EQ(layout[20] | layout[21] << 8, 4 * 298);
    ProgramState loaded;
    ASSERT_EQ(ParseDataLayout(layout, loaded), DataFileResult::Loaded);
    EXPECT_EQ(loaded.TaskList[0]->Prim, longNote.substr(0, 299 * 2));
    EXPECT_EQ(loaded.settings.LanguageFile, std::string(299, 'f'));
    // The pane text is stored cut to 299 units, though the state kept the full 400.
    EXPECT_EQ(loaded.window.EditCopyBtn1, std::string(299, 'p'));
}

TEST(DataFile, DamagedFilesLoadNothingAndSayOnce) {
    ProgramState sample;
    sample.TaskList.push_back(
        NewTask("/from/" + std::string(100, 'a'), "/to", "a note", 0.25, 0, 0x0E, false));
    const Bytes layout = BuildDataLayout(sample);
    const Bytes packed = Pack(layout);
    // Packs a shortened copy of a valid layout, so the LZSS layer reads cleanly and only the
    // layout ends too soon.
    auto cutLayout = [&](size_t size) {
        return Pack(Bytes(layout.begin(), layout.begin() + size));
    };
    Bytes smashed = packed;  // valid header, then every token a match reaching before the start
    // Bytes 0 to 9 are the header, as the "header only" case shows; everything after it is
    // overwritten.
    std::fill(smashed.begin() + 10, smashed.end(), 0xFF);
    Layout manyTasks;
    // A count of 0x7FFFFFFE would mean 0x7FFFFFFF tasks with only 300 bytes after it, so the
    // reader must report damage.
    manyTasks.Version().Raw({81, 1, 60, 0, 0, 0, 0, 0, 0}).I32(0x7FFFFFFE).Zeros(300);
    Layout longText;
    // A text length of 0xFFFF with only 200 bytes left.
    longText.Version().Raw({81, 1, 60, 0, 0, 0, 0, 0, 0}).I32(0).Raw({0xFF, 0xFF}).Zeros(200);
    Layout negativeCount;
    // −2 would mean −1 tasks.
    negativeCount.Version().Raw({81, 1, 60, 0, 0, 0, 0, 0, 0}).I32(-2).DefaultTail();
    Layout headPastEnd;
    // The head claims 250 bytes but only 100 follow.
    headPastEnd.Raw({250, 5, '2', '.', '2', '6', 'a'}).Zeros(100);
    const Bytes hugeSize = {'L', 'Z', 'S', 'S', 0x04, 0x00, 0x00, 0x01, 14, 4, 0, 0, 0, 0};

    struct Case {
        const char* name;
        Bytes file;
    };
    const std::vector<Case> cases = {
        {"empty file", {}},
        {"not LZSS", Bytes(layout.begin(), layout.end())},
        {"header only", Bytes(packed.begin(), packed.begin() + 10)},
        {"packed file cut in half", Bytes(packed.begin(), packed.begin() + packed.size() / 2)},
        {"packed file missing its last token", Bytes(packed.begin(), packed.end() - 6)},
        {"damaged after the header", smashed},
        {"layout cut inside a task", cutLayout(120)},
        {"layout cut in the settings", cutLayout(layout.size() - 130)},
        {"layout cut in the version texts", cutLayout(layout.size() - 20)},
        {"task count beyond the data", Pack(manyTasks.bytes)},
        {"negative task count", Pack(negativeCount.bytes)},
        {"text longer than the data", Pack(longText.bytes)},
        {"head length past the end", Pack(headPastEnd.bytes)},
        {"announced size beyond any data file", hugeSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path =
            dir.WriteFile("Posl.ofs", std::string(c.file.begin(), c.file.end()));
        ProgramState state;
        RecordingUi ui;
        // Each case must load as Damaged, leave the defaults in place, and show exactly one
        // alarmed box that the user can turn off.
        EXPECT_EQ(LoadDataFile(state, ui, path), DataFileResult::Damaged);
        ExpectDefaults(state);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, kDamagedText);
        EXPECT_TRUE(ui.boxes[0].suppressible);
        EXPECT_EQ(ui.boxes[0].picture, BoxPicture::Alarmed);
    }
}

TEST(DataFile, MissingFilesAndOtherVersionsLoadNothingSilently) {
    TempDir dir;
    Layout older;
    // The head has the right length, but the version text differs.
    older.Raw({6, 5, '2', '.', '2', '5', 'b', 99, 1}).Zeros(200);
    Layout shorter;
    // A version text one character shorter, with the head length to match.
    shorter.Raw({5, 4, '2', '.', '2', '6', 99, 1}).Zeros(200);
    Layout nameOnly;
    // A head of one byte whose version text is empty.
    nameOnly.Raw({1, 0}).Zeros(100);

    struct Case {
        const char* name;
        std::string path;
        DataFileResult result;
    };
    auto file = [&](const char* name, const Bytes& layout) {
        const Bytes packed = Pack(layout);
        return dir.WriteFile(name, std::string(packed.begin(), packed.end()));
    };
    const std::vector<Case> cases = {
        {"no file", dir.Path("Posl.ofs"), DataFileResult::Missing},
        {"version 2.25b", file("older", older.bytes), DataFileResult::OtherVersion},
        {"version 2.26", file("shorter", shorter.bytes), DataFileResult::OtherVersion},
        {"empty version", file("nameOnly", nameOnly.bytes), DataFileResult::OtherVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        RecordingUi ui;
        EXPECT_EQ(LoadDataFile(state, ui, c.path), c.result);
        ExpectDefaults(state);
        // Missing files and other versions load the defaults without any box.
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// Anything in the data file's place that cannot be read as a plain file is an error with the
// path and the reason, and is never replaced.
TEST(DataFile, WhatCannotBeReadIsRefusedAndNeverReplaced) {
    TempDir dir;
    ProgramState saved;
    saved.TaskList.push_back(NewTask("/a", "/b", "", 0.5, 0, 0x02, false));
    RecordingUi quiet;
    const std::string plain = dir.Path("plain.ofs");
    ASSERT_TRUE(SaveDataFile(saved, quiet, plain));
    const std::string plainBytes = TempDir::ReadFile(plain);

    struct Case {
        const char* name;
        std::string path;
        std::string reason;
        bool triesSave;  // saving must refuse too (a file that reads badly is the callers')
    };
    std::vector<Case> cases = {
        {"a folder in its place", dir.MakeFolder("folder"),
         PlaceText(DataFilePlace::Obstacle::Folder), true},
        {"a FIFO in its place (must not block)", dir.MakeFifo("fifo"),
         PlaceText(DataFilePlace::Obstacle::Special), true},
        {"a link to a folder", dir.MakeLink("toFolder", dir.Path("folder")),
         PlaceText(DataFilePlace::Obstacle::Folder), true},
        {"a link to nothing", dir.MakeLink("dangling", dir.Path("nothing")),
         PlaceText(DataFilePlace::Obstacle::LinkToNothing), true},
        {"a loop of links", dir.MakeLink("loop", dir.Path("loop")), std::strerror(ELOOP), true},
        {"a file below a file", plain + "/Posl.ofs", std::strerror(ENOTDIR), true},
        // Reading the start of a process's own memory fails with EIO: a read error of a plain
        // file that root meets too.
        {"a read error", dir.MakeLink("ioError", "/proc/self/mem"), std::strerror(EIO), false},
    };
    // Root ignores mode 0, so this case runs only for other users.
    if (geteuid() != 0) {
        const std::string locked = dir.WriteFile("locked.ofs", plainBytes);
        TempDir::SetMode(locked, 0);
        cases.push_back({"no permission", locked, std::strerror(EACCES), false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState state;
        RecordingUi ui;
        EXPECT_EQ(LoadDataFile(state, ui, c.path), DataFileResult::Unreadable);
        ExpectDefaults(state);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, LanguageTable().LangText(kDataFileUnreadableRow) + " " +
                                        c.path + ":\r\r" + std::string(15, ' ') + c.reason);
        // Unlike the damaged-file box, this one cannot be turned off.
        EXPECT_FALSE(ui.boxes[0].suppressible);
        // The read error and permission cases skip the save check; the others must refuse to save
        // too.
        if (!c.triesSave) continue;
        std::error_code error;
        // The error_code form does not throw on a dangling link or a loop. Equal types before and
        // after show the save replaced nothing.
        const auto before = std::filesystem::symlink_status(c.path, error).type();
        EXPECT_FALSE(SaveDataFile(saved, ui, c.path));
        EXPECT_EQ(std::filesystem::symlink_status(c.path, error).type(), before);
        ASSERT_EQ(ui.boxes.size(), 2u);
        // The save's own box must carry the same reason.
        EXPECT_NE(ui.boxes[1].text.find(c.reason), std::string::npos) << ui.boxes[1].text;
    }
    // Saving through the dangling link never creates its target.
    EXPECT_FALSE(TempDir::Exists(dir.Path("nothing")));
    EXPECT_EQ(TempDir::ReadFile(plain), plainBytes);
}

// A link to a plain file is read and saved through: the file beside the link's target is
// replaced, the link stays a link.
TEST(DataFile, LinkToAPlainFileIsReadAndSavedThrough) {
    TempDir dir;
    ProgramState state;
    state.TaskList.push_back(NewTask("/a", "/b", "first", 0.5, 0, 0x02, false));
    RecordingUi ui;
    const std::string target = dir.Path("real/Posl.ofs");
    dir.MakeFolder("real");
    ASSERT_TRUE(SaveDataFile(state, ui, target));
    dir.MakeFolder("program");
    const std::string link = dir.MakeLink("program/Posl.ofs", "../real/Posl.ofs");

    // The relative link is resolved from the link's own folder to the real file.
    EXPECT_EQ(FindDataFile(link).file, target);
    ProgramState loaded;
    ASSERT_EQ(LoadDataFile(loaded, ui, link), DataFileResult::Loaded);
    ASSERT_EQ(loaded.TaskList.size(), 1u);
    loaded.TaskList[0]->Prim = "second";
    // Saving through the link writes the target, and the replacement file is made beside the
    // target.
    ASSERT_TRUE(SaveDataFile(loaded, ui, link));
    EXPECT_TRUE(ui.boxes.empty());

    EXPECT_TRUE(std::filesystem::is_symlink(link));
    ProgramState again;
    ASSERT_EQ(LoadDataFile(again, ui, target), DataFileResult::Loaded);
    EXPECT_EQ(again.TaskList[0]->Prim, "second");
    // Nothing of the save was left beside the link.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(dir.Path("program")))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(DataFile, OversizedFileIsRejectedWithoutReadingIt) {
    TempDir dir;
    const std::string path = dir.WriteFile("Posl.ofs", "LZSS");
    // One byte over the limit in a sparse file: the size alone makes the load report Damaged, with
    // one box.
    std::filesystem::resize_file(path, kMaxDataFileBytes + 1);  // sparse
    ProgramState state;
    RecordingUi ui;
    EXPECT_EQ(LoadDataFile(state, ui, path), DataFileResult::Damaged);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST(DataFile, FailedSaveLeavesTheOldFileAndModified) {
    // Enough random text that the packed file spans two write blocks, so a write can fail with
    // part of the new data already on disk.
    ProgramState state;
    std::mt19937 random(1);
    for (int t = 0; t < 80; ++t) {
        std::u16string units;
        // Random CJK units from a fixed seed give the same hard-to-pack text on every run, so the
        // packed file stays large.
        for (int i = 0; i < 299; ++i) units += static_cast<char16_t>(0x4E00 + random() % 20000);
        const std::string text = Utf16ToUtf8(units);
        state.TaskList.push_back(NewTask(text, text + "/k", text, 0.5, 0, 0x3E, false));
    }

    struct Case {
        platform::WriteStep step;
        int failingCall;
    };
    const std::vector<Case> cases = {
        {platform::WriteStep::CreateTemporary, 1}, {platform::WriteStep::WriteBlock, 1},
        {platform::WriteStep::WriteBlock, 2},  // half the new file written
        {platform::WriteStep::SyncFile, 1},        {platform::WriteStep::Rename, 1},
    };
    for (const Case& c : cases) {
        // Step × 10 + call names the case in failure output.
        SCOPED_TRACE(static_cast<int>(c.step) * 10 + c.failingCall);
        TempDir dir;
        const std::string path = DataFilePath(dir.path());
        RecordingUi ui;
        ProgramState old;
        old.settings.SkinIndex = 5;
        ASSERT_TRUE(SaveDataFile(old, ui, path));
        const std::string oldBytes = TempDir::ReadFile(path);

        int calls = 0;
        // Returns ENOSPC at the chosen call of the chosen step and 0 otherwise; calls counts only
        // that step.
        const platform::WriteFault fault = [&](platform::WriteStep step) {
            return step == c.step && ++calls == c.failingCall ? ENOSPC : 0;
        };
        state.Modified = true;
        EXPECT_FALSE(SaveDataFile(state, ui, path, fault));
        // The count equal to the failing call shows the save stopped at the first failure.
        EXPECT_EQ(calls, c.failingCall);
        EXPECT_TRUE(state.Modified);
        EXPECT_TRUE(TempDir::ReadFile(path) == oldBytes);
        // Only the data file remains: the temporary file was removed.
        EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string>{"Posl.ofs"});
        ASSERT_EQ(ui.boxes.size(), 1u);
        // A failed save's box cannot be turned off, and it names the path and the error.
        EXPECT_FALSE(ui.boxes[0].suppressible);
        EXPECT_NE(ui.boxes[0].text.find(path), std::string::npos);
        EXPECT_NE(ui.boxes[0].text.find(std::strerror(ENOSPC)), std::string::npos);

        // The next save goes through and the file then loads with the new contents.
        ASSERT_TRUE(SaveDataFile(state, ui, path));
        EXPECT_FALSE(state.Modified);
        // More than 64 KiB packed, matching the two-block premise above.
        EXPECT_GT(TempDir::ReadFile(path).size(), 64u * 1024);
        ProgramState loaded;
        ASSERT_EQ(LoadDataFile(loaded, ui, path), DataFileResult::Loaded);
        EXPECT_EQ(loaded.TaskList.size(), state.TaskList.size());
    }
}

TEST(DataFile, SaveKeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    const std::string path = dir.WriteFile("Posl.ofs", "old");
    // 0640 is owner read and write plus group read, which the new file must keep.
    TempDir::SetMode(path, 0640);
    ProgramState state;
    RecordingUi ui;
    ASSERT_TRUE(SaveDataFile(state, ui, path));
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
}

}  // namespace
}  // namespace twinfold

namespace twinfold {
namespace {

TEST(DataFile, ValuesOutsideTheirRangeLoadAsTheNearestAllowed) {
    const struct {
        int32_t popupSeconds, limitMb;
        int32_t wantPopup, wantLimit;
    } cases[] = {
        {0, 0, 1, 1},
        {-5, -1, 1, 1},
        {100000, 2000000, 86400, 1048576},
        {60, 1024, 60, 1024},
    };
    for (const auto& c : cases) {
        ProgramState written;
        written.settings.PopupSeconds = c.popupSeconds;
        written.settings.FileSizeLimitMb = c.limitMb;
        ProgramState loaded;
        // The values are written unchanged; the clamping happens on load.
        ASSERT_EQ(ParseDataLayout(BuildDataLayout(written), loaded), DataFileResult::Loaded);
        EXPECT_EQ(loaded.settings.PopupSeconds, c.wantPopup) << c.popupSeconds;
        EXPECT_EQ(loaded.settings.FileSizeLimitMb, c.wantLimit) << c.limitMb;
    }
}

// The guard lives in the save itself: a data file its load could not read is never written,
// whichever way the save is reached, even once the file could be written. (The read error is
// one root meets too: the start of a process's own memory.)
TEST(DataFile, NoSaveWritesOverAFileItsLoadCouldNotRead) {
    TempDir dir;
    // Reading /proc/self/mem from its start fails with EIO, so the load reports Unreadable and
    // marks this path.
    const std::string path = dir.MakeLink("Posl.ofs", "/proc/self/mem");
    ProgramState state;
    RecordingUi ui;
    ASSERT_EQ(LoadDataFile(state, ui, path), DataFileResult::Unreadable);
    // Now a plain file any save could replace.
    TempDir::RemoveTree(path);
    const std::string kept = dir.WriteFile("Posl.ofs", "someone else's tasks");
    state.MarkModified();

    // The save is refused with a second box from the kept-unread row, and Modified stays set.
    EXPECT_FALSE(SaveDataFile(state, ui, path));
    EXPECT_TRUE(state.Modified);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_NE(ui.boxes[1].text.find(LanguageTable().LangText(kDataFileKeptUnreadRow)),
              std::string::npos);
    EXPECT_EQ(TempDir::ReadFile(kept), "someone else's tasks");

    // Another file is saved as usual, and this one once a load could read it.
    EXPECT_TRUE(SaveDataFile(state, ui, dir.Path("other.ofs")));
    TempDir::RemoveTree(path);
    ProgramState fresh;
    // A load of this path that reports Missing lifts the guard, so the save after it goes through.
    EXPECT_EQ(LoadDataFile(fresh, ui, path), DataFileResult::Missing);
    EXPECT_TRUE(SaveDataFile(fresh, ui, path));
}

}  // namespace
}  // namespace twinfold
