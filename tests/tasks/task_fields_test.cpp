/*
 * Checks the task editor's field layer. TaskFields holds the texts a user typed, and
 * CheckTaskFields decides whether they may become a task, taking its refusal text from a
 * LanguageTable. FillTaskFromFields and FieldsFromTask copy between fields and an AListZadan. The
 * fixture keeps a task list so duplicates are checked against tasks already added, and its default
 * LanguageTable supplies the Russian texts the messages are compared with.
 */
#include "tasks/task_fields.h"
#include "common/language_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace twinfold {
namespace {

class TaskFieldsTest : public ::testing::Test {
  protected:
    // Weekday d counts Monday as 1; an empty date leaves the task to its weekdays.
    TaskFields Fields(const char* time, std::initializer_list<int> days, const char* date = "") {
        TaskFields fields;
        fields.Otkuda = "/home/u/Фото";
        fields.Kuda = "/media/backup";
        fields.TimeText = time;
        fields.DateText = date;
        for (int d : days) fields.Weekdays[d - 1] = true;
        return fields;
    }
    void Add(const TaskFields& fields) {
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, false);
        FillTaskFromFields(*task, fields);
        tasks.push_back(task);
    }
    // edited is the row of the task being changed, or -1 for a new one; that row is left out of
    // the duplicate search.
    FieldCheck Check(const TaskFields& fields, int edited = -1) {
        return CheckTaskFields(tasks, fields, edited, russian);
    }
    std::vector<TaskPtr> tasks;
    LanguageTable russian;
};

// Every refusal says why, so a newcomer can put the field right.
TEST_F(TaskFieldsTest, IncompleteFieldsAreRefusedWithTheirReason) {
    TaskFields noSource = Fields("10:00", {1});
    // Blanks and tabs alone count as no source.
    noSource.Otkuda = "  \t";
    TaskFields noDestination = Fields("10:00", {1});
    noDestination.Kuda = "";
    // No case may pass, and each refusal text is the language row for its reason, carried in
    // duplicateMessage even though none is a duplicate.
    const struct {
        TaskFields fields;
        int row;
    } cases[] = {
        {noSource, kNoSourceGivenRow},
        {noDestination, kNoDestinationGivenRow},
        {Fields("25:00", {1}), kBadTimeRow},
        {Fields("ten", {1}), kBadTimeRow},
        {Fields("10:00", {}), kNoScheduleRow},
        {Fields("10:00", {}, "31.02.2024"), kNoScheduleRow},  // a date that does not parse
    };
    for (const auto& c : cases) {
        const FieldCheck check = Check(c.fields);
        EXPECT_FALSE(check.accepted) << c.fields.TimeText << " " << c.fields.DateText;
        EXPECT_EQ(check.duplicateMessage, russian.LangText(c.row));
        EXPECT_FALSE(check.duplicate);
    }
}

// What a person types after clicking into the time field.
TEST(TimeField, TypedFormsReadAsHoursAndMinutes) {
    // Four digits split as HHMM, three as HMM, and one or two as hours. A colon form pads to two
    // digits each side, and a blank after a minute digit reads as 0, so "12:5 " gives 12:50 while
    // "2:5" gives 02:05. Five digits and letters come back as typed.
    const struct {
        const char* typed;
        const char* normal;
    } cases[] = {
        {"0200", "02:00"},  {"2:00", "02:00"},  {"02:00", "02:00"}, {"2", "02:00"},
        {"200", "02:00"},   {"1430", "14:30"},  {"14", "14:00"},    {"  :  ", "  :  "},
        {" 9:30", "09:30"}, {"12:5 ", "12:50"}, {"2:5", "02:05"},   {" 0200 ", "02:00"},
        {"24:00", "24:00"},  // read as written, then refused by the parse
        {"12345", "12345"}, {"ab", "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormaliseTimeField(c.typed), c.normal) << c.typed;
    // The second argument is the separator written between hours and minutes.
    EXPECT_EQ(NormaliseTimeField("7", "."), "07.00");
    // Normalising checks no ranges; 24:00 fails only at ParseTimeField.
    EXPECT_FALSE(ParseTimeField(NormaliseTimeField("24:00"), TextFormats{}));
}

TEST(SourceFolder, MissingOrNotAFolderIsRefusedWithThePath) {
    const std::string dir = ::testing::TempDir() + "source_folder_refusal";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/file";
    std::ofstream(file) << "x";
    const LanguageTable russian;
    platform::FileSystem& files = platform::RealFileSystem();
    // An existing folder gives an empty refusal.
    EXPECT_EQ(SourceFolderRefusal(files, dir, russian), "");
    const std::string missing = SourceFolderRefusal(files, dir + "/Documents", russian);
    // rfind at position 0 checks that the message begins with the row's text, two spaces and the
    // path; more may follow.
    EXPECT_EQ(missing.rfind(russian.LangText(kSourceMissingRow) + "  " + dir + "/Documents", 0), 0u)
        << missing;
    EXPECT_EQ(SourceFolderRefusal(files, file, russian),
              russian.LangText(kSourceNotFolderRow) + "  " + file);
    std::filesystem::remove_all(dir);
}

// The data file keeps 299 UTF-16 units of a path, and a path of exactly 299 may be one cut by
// another writer: only shorter ones are taken. Units, not bytes or characters, count.
TEST_F(TaskFieldsTest, PathsTheDataFileCannotHoldAreRefusedWithAMessage) {
    // "/" and 297 Cyrillic letters make 298 UTF-16 units in 1 + 594 = 595 bytes.
    const std::string cyrillic298 = "/" + [] {
        std::string s;
        for (int i = 0; i < 297; ++i) s += "ж";  // one unit, two bytes each
        return s;
    }();
    const std::string emoji = "\U0001F600";  // two units
    struct Case {
        const char* name;
        std::string source, destination;
        bool accepted;
    };
    // Traced: "/" plus 296 letters plus the emoji's two units is 299 and refused; with 295 letters
    // it is 298 and accepted.
    const Case cases[] = {
        {"298 units in 595 bytes", cyrillic298, "/b", true},
        {"299 units", cyrillic298 + "ж", "/b", false},
        {"a destination of 299 units", "/a", "/" + std::string(298, 'k'), false},
        {"297 units and a pair of surrogates", "/" + std::string(296, 's') + emoji, "/b", false},
        {"296 units and a pair of surrogates", "/" + std::string(295, 's') + emoji, "/b", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskFields fields = Fields("10:00", {1});
        fields.Otkuda = c.source;
        fields.Kuda = c.destination;
        const FieldCheck check = Check(fields);
        EXPECT_EQ(check.accepted, c.accepted);
        if (c.accepted) continue;
        EXPECT_EQ(check.duplicateMessage.rfind(LanguageTable().LangText(kPathTooLongRow), 0), 0u)
            << check.duplicateMessage;
        // The destination cases use the two-character source "/a", so the longer-than-two test
        // picks whichever path is the long one.
        const std::string& refused = c.source.size() > 2 ? c.source : c.destination;
        EXPECT_NE(check.duplicateMessage.find(refused), std::string::npos);
    }
}

// A blank digit is a 0 left out; a field with no digit holds no time and is never midnight.
TEST_F(TaskFieldsTest, BlankTimeDigitsReadAsZeroButABlankTimeIsRefused) {
    // None of these holds a digit, so each gets the bad-time message.
    for (const char* blank : {"  :  ", "", "  ", ":"}) {
        const FieldCheck check = Check(Fields(blank, {1}));
        EXPECT_FALSE(check.accepted) << blank;
        EXPECT_EQ(check.duplicateMessage, LanguageTable().LangText(kBadTimeRow)) << blank;
    }
    AListZadan task;
    FillTaskFromFields(task, Fields(" 9:05", {1}));
    // The leading blank pads the hour: " 9:05" reads as 9:05.
    EXPECT_DOUBLE_EQ(task.Time, EncodeTime(9, 5, 0));
}

TEST_F(TaskFieldsTest, SameTaskTwiceIsADuplicateWhateverTheCase) {
    Add(Fields("10:00", {}, "05.03.2030"));
    TaskFields again = Fields("10:00", {}, "05.03.2030");
    again.Otkuda = "/HOME/U/ФОТО";
    const FieldCheck check = Check(again);
    EXPECT_FALSE(check.accepted);
    // The message quotes the task already in the list, in its own case, not the typed text.
    EXPECT_EQ(check.duplicateMessage, "/home/u/Фото  ->  /media/backup уже существует в списке");
    // With row 0 as the one being edited, the only match is itself, so nothing is a duplicate.
    EXPECT_TRUE(Check(again, 0).accepted);  // changing a task to itself
}

TEST_F(TaskFieldsTest, WeekdayTasksSharingADayAreRefusedWhateverTheTime) {
    Add(Fields("10:00", {3, 5}));
    // Wednesday is ticked in both, so the message names that shared day; the differing times do
    // not matter.
    const FieldCheck check = Check(Fields("18:30", {1, 3}));
    EXPECT_FALSE(check.accepted);
    EXPECT_EQ(check.duplicateMessage,
              "/home/u/Фото  ->  /media/backup  -  Ср  -  уже существует в списке");
    // Tuesday alone shares no day with Wednesday and Friday.
    EXPECT_TRUE(Check(Fields("18:30", {2})).accepted);
}

TEST_F(TaskFieldsTest, OneTimeTasksOnOneDateAtOtherTimesAreAccepted) {
    Add(Fields("10:00", {}, "05.03.2030"));
    // One-time tasks clash only at the same date and time, unlike weekday tasks.
    EXPECT_TRUE(Check(Fields("11:00", {}, "05.03.2030")).accepted);
}

TEST_F(TaskFieldsTest, WeekdaysClearTheDateAndADateNeedsNoWeekdays) {
    AListZadan task;
    InitTask(task, false);
    FillTaskFromFields(task, Fields("10:00", {}, "05.03.2030"));
    EXPECT_EQ(task.Date, EncodeDate(2030, 3, 5));
    // Ticking a weekday drops the typed date.
    FillTaskFromFields(task, Fields("10:00", {2}, "05.03.2030"));
    EXPECT_EQ(task.Date, 0);
    // Tuesday, DnNedel[1], is bit 2 of the mask.
    EXPECT_EQ(WeekdayMask(task), 0x04);

    const TaskFields shown = FieldsFromTask(task);
    EXPECT_EQ(shown.TimeText, "10:00");
    // A weekday task shows an empty date field.
    EXPECT_TRUE(shown.DateText.empty());
}

TEST(DateField, FollowsTheShortDateForm) {
    TextFormats iso;
    iso.ShortDateFormat = "yyyy-MM-dd";
    // The field follows ShortDateFormat; the default form takes day.month.year without leading
    // zeros.
    EXPECT_EQ(ParseDateField("2030-03-05", iso), EncodeDate(2030, 3, 5));
    EXPECT_EQ(ParseDateField("5.3.2030", TextFormats{}), EncodeDate(2030, 3, 5));
    // A blank date mask and trailing text both give no date.
    EXPECT_EQ(ParseDateField("  .  .    ", TextFormats{}), std::nullopt);
    EXPECT_EQ(ParseDateField("05.03.2030x", TextFormats{}), std::nullopt);
}

}  // namespace
}  // namespace twinfold
