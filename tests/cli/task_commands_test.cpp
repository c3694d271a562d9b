// End-to-end tests of the task commands and the scheduler daemon, on real folders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "cli/cli_runner.h"
#include "common/program_state.h"
#include "store/data_file.h"
#include "support/recording_ui.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace twinfold {
namespace {

using testing::CliResult;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RunCli;
using testing::TempDir;

class TaskCommandsTest : public ::testing::Test {
  protected:
    CliResult Cli(std::vector<std::string> args) {
        args.push_back("--data");
        args.push_back(data);
        return RunCli(args, dir.path());
    }
    TempDir dir;
    const std::string data = dir.Path("tasks.ofs");
};

// Mixed-case day names ("Mon,wed") are accepted, and the list later shows them as Пн, Ср; the note
// is stored and listed as typed.
TEST_F(TaskCommandsTest, AddListAndRemoveTasks) {
    dir.MakeFolder("src");
    dir.MakeFolder("dst");
    EXPECT_EQ(
        Cli({"add", "src", "dst", "--time", "10:00", "--days", "Mon,wed", "--note", "Фото"}).status,
        0);
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "9:30", "--date", "05.03.2030"}).status, 0);

    // Day 3 is the Wednesday the first task already has for the same pair, so this add fails with
    // status 1 even though its time differs, and the message names the day that clashes.
    const CliResult duplicate = Cli({"add", "src", "dst", "--time", "18:00", "--days", "3"});
    EXPECT_EQ(duplicate.status, 1);
    EXPECT_THAT(duplicate.err, HasSubstr("Ср  -  уже существует в списке"));
    // Status 2 is kept for bad usage: hour 25 is out of range, and on the next line a time with
    // neither --days nor --date cannot be scheduled.
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "25:00", "--days", "1"}).status, 2);
    EXPECT_EQ(Cli({"add", "src", "dst", "--time", "10:00"}).status, 2);

    CliResult list = Cli({"tasks"});
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.out, HasSubstr("10:00, Пн, Ср"));
    EXPECT_THAT(list.out, HasSubstr(dir.Path("src") + "  ->  " + dir.Path("dst")));
    EXPECT_THAT(list.out, HasSubstr("Фото"));
    // The hour typed as 9:30 is listed zero-padded as 09:30, and a dated task shows its date after
    // the time rather than weekdays.
    EXPECT_THAT(list.out, HasSubstr("09:30  05.03.2030"));

    // Tasks are numbered from 1 and only two exist, so number 3 is bad usage (status 2) rather
    // than a failed command.
    EXPECT_EQ(Cli({"remove", "3"}).status, 2);
    const CliResult removed = Cli({"remove", "1"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, "удалено задание 1  10:00, Пн, Ср  " + dir.Path("src") + "  ->  " +
                               dir.Path("dst") + "\n");
    list = Cli({"tasks"});
    EXPECT_THAT(list.out, Not(HasSubstr("Пн, Ср")));
    EXPECT_THAT(list.out, HasSubstr("05.03.2030"));
}

TEST_F(TaskCommandsTest, AddRefusesAMissingSourceAndATimeThatHasPassed) {
    dir.WriteFile("file.txt", "not a folder");
    dir.MakeFolder("src");
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Each case names the reason it must report: a path that does not exist, a path that is a
    // file, and a date already in the past.
    const Case cases[] = {
        {{"add", "missing", "dst", "--time", "10:00", "--days", "1"},
         "missing: No such file or directory"},
        {{"add", "file.txt", "dst", "--time", "10:00", "--days", "1"}, "«Откуда» — не папка"},
        {{"add", "src", "dst", "--time", "10:00", "--date", "01.01.2020"},
         "01.01.2020 10:00 уже прошло"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const CliResult result = Cli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_EQ(result.out, "");
        // No data file existed before these cases, so a refusal may not create one, not even an
        // empty one.
        EXPECT_FALSE(TempDir::Exists(data));
    }
}

// Two sources named alike mirror into one folder of a shared destination, where each run would
// delete the other's files; and a pair every run refuses is refused when it is typed. The task
// and the file stay as they were.
TEST_F(TaskCommandsTest, AddAndEditRefuseAMirrorFolderOfAnotherSourceAndAFolderIntoItself) {
    dir.MakeFolder("a/Photos");
    dir.MakeFolder("b/Photos");
    dir.MakeFolder("d/sub");
    // link is a symlink to d, so a later case checks that copying a folder into itself is caught
    // through another path, not only by comparing path text.
    ASSERT_EQ(::symlink(dir.Path("d").c_str(), dir.Path("link").c_str()), 0);
    // Task 1 mirrors into backup/Photos; task 2 (d -> other) is the one the edit cases change, and
    // its destination does not exist yet.
    ASSERT_EQ(Cli({"add", "a/Photos", "backup", "--time", "10:00", "--days", "1"}).status, 0);
    ASSERT_EQ(Cli({"add", "d", "other", "--time", "10:00", "--days", "1"}).status, 0);
    // Snapshot of the data file's bytes; every refused case below must leave it byte-for-byte the
    // same.
    const std::string before = TempDir::ReadFile(data);
    struct Case {
        std::vector<std::string> args;
        std::string reason;
    };
    // The mirror folder is the destination plus the source's last name, so b/Photos into backup
    // lands in a/Photos' backup/Photos. "d" into "d", d into d/sub and d/sub into d each put
    // source and mirror inside one another; edit 2 --dest d and --source other make task 2 copy a
    // folder into itself.
    const Case cases[] = {
        {{"add", "b/Photos", "backup", "--time", "11:00", "--days", "2"},
         "Папка зеркала  " + dir.Path("backup/Photos") +
             "  уже занята заданием с другим источником: 1  " + dir.Path("a/Photos") + "  ->  " +
             dir.Path("backup") + ". Укажите другую папку «Куда», например  " +
             dir.Path("backup/b")},
        {{"edit", "2", "--source", "b/Photos", "--dest", "backup/"}, "уже занята заданием"},
        {{"add", "d", "d", "--time", "11:00", "--days", "2"},
         "Нельзя копировать саму в себя  " + dir.Path("d") + "  ->  " + dir.Path("d/d")},
        {{"add", "d", "d/sub", "--time", "11:00", "--days", "2"}, "Нельзя копировать саму в себя"},
        {{"add", "d/sub", "d", "--time", "11:00", "--days", "2"}, "Нельзя копировать саму в себя"},
        // The same folder by another path.
        {{"add", "d", "link", "--time", "11:00", "--days", "2"}, "Нельзя копировать саму в себя"},
        {{"edit", "2", "--dest", "d"}, "Нельзя копировать саму в себя"},
        {{"edit", "2", "--source", "other"}, "Нельзя копировать саму в себя"},
    };
    // "other" is made only now: task 2 was added while its destination was missing, and the last
    // edit case needs it to exist as a source.
    dir.MakeFolder("other");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CliResult result = Cli(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_THAT(result.err, HasSubstr(c.reason));
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(TempDir::ReadFile(data), before);
    }
    // The destination offered is free, and the same source may go to the same mirror again.
    EXPECT_EQ(Cli({"add", "b/Photos", "backup/b", "--time", "11:00", "--days", "2"}).status, 0);
    EXPECT_EQ(Cli({"add", "a/Photos/", "backup", "--time", "12:00", "--days", "3"}).status, 0);
}

// A mirror folder made from one source is another source's to fill only by hand: an unattended
// run is refused and keeps the first backup whole, a run on a terminal asks (No by default).
TEST_F(TaskCommandsTest, ARunIntoAMirrorFolderMadeFromAnotherSourceIsRefusedOrAsked) {
    dir.WriteFile("a/Photos/first.jpg", "a");
    dir.WriteFile("b/Photos/second.jpg", "b");
    dir.MakeFolder("backup");
    // Running task 1 makes backup/Photos from a/Photos; removing task 1 then lets a b/Photos task
    // into the same backup pass the add-time check.
    ASSERT_EQ(Cli({"add", "a/Photos", "backup", "--time", "10:00", "--days", "1"}).status, 0);
    ASSERT_EQ(Cli({"run", "1", "--yes"}).status, 0);
    ASSERT_EQ(Cli({"remove", "1"}).status, 0);
    ASSERT_EQ(Cli({"add", "b/Photos", "backup", "--time", "10:00", "--days", "1"}).status, 0);

    // The refusal still names a/Photos after its task is gone, so the mirror's source is known
    // apart from the task list.
    const CliResult refused = Cli({"run", "1", "--yes"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.out + refused.err,
                HasSubstr("Папка зеркала сделана из другого источника: " + dir.Path("a/Photos") +
                          ". Укажите заданию другую папку «Куда»"));
    // Checks that the first backup is whole: a's file is still there and b's file was not copied
    // in.
    const auto untouched = [&] {
        EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/Photos/first.jpg")), "a");
        EXPECT_FALSE(TempDir::Exists(dir.Path("backup/Photos/second.jpg")));
    };
    untouched();

    // An empty line takes the default answer, No.
    const CliResult declined =
        testing::RunCliOnTerminal({"run", "1", "--data", data}, dir.path(), "\n");
    EXPECT_THAT(declined.out, HasSubstr("Всё равно синхронизировать"));
    untouched();

    // Answered yes by hand, the folder is the new source's from then on.
    const CliResult taken =
        testing::RunCliOnTerminal({"run", "1", "--data", data}, dir.path(), "y\ny\n");
    EXPECT_EQ(taken.status, 0) << taken.out;
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/Photos/second.jpg")), "b");
    EXPECT_FALSE(TempDir::Exists(dir.Path("backup/Photos/first.jpg")));
    // An unattended run now succeeds, so the folder counts as b/Photos' own.
    EXPECT_EQ(Cli({"run", "1", "--yes"}).status, 0);
}

TEST_F(TaskCommandsTest, TheListHasHeadingsAndRemainingTimesWithUnits) {
    dir.MakeFolder("src");
    EXPECT_EQ(Cli({"add", "src", "a", "--time", "10:00", "--days", "1,2,3,4,5,6,7"}).status, 0);
    EXPECT_EQ(Cli({"add", "src", "b", "--time", "10:00", "--date", "05.03.2030"}).status, 0);
    EXPECT_EQ(Cli({"add", "src", "c", "--time", "10:00", "--days", "1", "--paused"}).status, 0);
    const CliResult list = Cli({"tasks"});
    EXPECT_EQ(list.status, 0);
    EXPECT_THAT(list.out, ::testing::StartsWith("#  Дата, Время  "));
    for (const char* heading : {"Осталось", "Откуда, Мб", "Куда, Мб", "Пути"})
        EXPECT_THAT(list.out, HasSubstr(heading));
    // Task 1 is due every day, so it is due within a day; the remaining time shows as hours and
    // minutes or as minutes and seconds, then the next due moment in parentheses. The " +" lets
    // the column padding vary.
    EXPECT_THAT(list.out, ::testing::ContainsRegex("\n1  10:00, Пн, Вт, Ср, Чт, Пт, Сб, Вс +"
                                                   "([0-9]+ ч [0-9]+ мин|[0-9]+ мин "
                                                   "[0-9]+ с)  \\([0-9.]+ 10:00\\)  "));
    // A date years ahead shows whole days, in any of the three Russian plural forms, before hours
    // and minutes.
    EXPECT_THAT(list.out,
                ::testing::ContainsRegex("\n2  10:00  05.03.2030 +[0-9]+ (день|дня|дней) "
                                         "[0-9]+ ч [0-9]+ мин  \\(05.03.2030 10:00\\)  "));
    // A paused task shows the pause mark instead of a remaining time.
    EXPECT_THAT(list.out, ::testing::ContainsRegex("\n3  10:00, Пн +На паузе  "));
    // A data file that does not exist lists as no tasks instead of failing.
    EXPECT_EQ(RunCli({"tasks", "--data", dir.Path("none.ofs")}, dir.path()).out, "Заданий нет.\n");
}

// Sizes are counted on request only, as the window counts them: hidden folders as the setting
// IncludeHidden says.
TEST_F(TaskCommandsTest, SizesAreCountedOnRequestFollowingIncludeHidden) {
    // Each source file is 1 MiB and the mirror dst/src holds half a MiB, so sizes read 2 or 1 for
    // the source and 0,5, with a decimal comma, for the mirror.
    dir.WriteFile("src/plain", std::string(1048576, 'a'));
    dir.WriteFile("src/.cache/hidden", std::string(1048576, 'b'));
    dir.WriteFile("dst/src/half", std::string(524288, 'c'));
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);
    // Without --sizes neither folder is measured, and both size columns read as not counted.
    EXPECT_THAT(Cli({"tasks"}).out, ::testing::ContainsRegex("  не посчитано  не посчитано  "));
    for (bool includeHidden : {true, false}) {
        SCOPED_TRACE(includeHidden);
        // The setting is changed by loading and saving the data file in-process between command
        // runs, as no command sets it.
        ProgramState state;
        testing::RecordingUserInterface ui;
        ASSERT_EQ(LoadDataFile(state, ui, data), DataFileResult::Loaded);
        state.settings.IncludeHidden = includeHidden;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
        const CliResult list = Cli({"tasks", "--sizes"});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_THAT(list.out, ::testing::ContainsRegex(includeHidden ? " 2 +0,5  " : " 1 +0,5  "));
        EXPECT_EQ(list.err, "");  // no progress line without a terminal
    }
    // On a terminal the same listing reports its progress, naming the task and the task count.
    const CliResult terminal =
        testing::RunCliOnTerminal({"tasks", "--sizes", "--data", data}, dir.path(), "");
    EXPECT_EQ(terminal.status, 0);
    EXPECT_THAT(terminal.out, HasSubstr("подсчёт размеров папок задания 1 из 1"));
}

// Dot-files are ordinary data here: a new data file starts with them included; a value the
// user stored is kept.
TEST_F(TaskCommandsTest, ANewDataFileIncludesDotFilesAndAStoredChoiceIsKept) {
    dir.MakeFolder("src");
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // Deleting the data file makes each pass start from nothing.
        TempDir::RemoveTree(data);
        // In the stored pass a file holding IncludeHidden = false exists first, so add must load
        // it and keep that value.
        if (stored) {
            ProgramState state;
            state.settings.IncludeHidden = false;
            testing::RecordingUserInterface ui;
            ASSERT_TRUE(SaveDataFile(state, ui, data));
        }
        ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);
        ProgramState loaded;
        loaded.settings.IncludeHidden = !stored;  // so the load is what decides
        testing::RecordingUserInterface ui;
        ASSERT_EQ(LoadDataFile(loaded, ui, data), DataFileResult::Loaded);
        // A new file (stored false) gives true; the stored false stays false.
        EXPECT_EQ(loaded.settings.IncludeHidden, !stored);
        EXPECT_EQ(loaded.TaskList.size(), 1u);
    }
}

// A data file the commands make starts with the language the window would choose on its first
// start, and the commands speak the data file's language, its language file too.
TEST_F(TaskCommandsTest, ANewDataFileTakesTheLocalesLanguageAndTheCommandsSpeakIt) {
    // With an English locale, add creates the data file and writes English.lng into it.
    testing::ScopedEnv locale("LC_ALL", "en_GB.UTF-8");
    dir.MakeFolder("src");
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "Mon,Wed"}).status, 0);
    ProgramState loaded;
    testing::RecordingUserInterface ui;
    ASSERT_EQ(LoadDataFile(loaded, ui, data), DataFileResult::Loaded);
    EXPECT_EQ(loaded.settings.LanguageFile, "English.lng");
    {
        testing::ScopedEnv russian("LC_ALL", "ru_RU.UTF-8");  // a saved choice wins
        // The days come out in English although the locale is now Russian, because the data file's
        // language is used.
        EXPECT_THAT(Cli({"tasks"}).out, HasSubstr("10:00, Mon, Wed"));
    }
}

// A data file that cannot be read makes add fail with status 1 and leaves the file's bytes as they
// were, instead of starting a new one over it.
TEST_F(TaskCommandsTest, ADamagedDataFileIsNeverOverwritten) {
    dir.WriteFile("tasks.ofs", "not a data file");
    dir.MakeFolder("src");
    const CliResult add = Cli({"add", "src", "/b", "--time", "10:00", "--days", "1"});
    EXPECT_EQ(add.status, 1);
    EXPECT_THAT(add.err, HasSubstr("Не могу открыть фаил данных."));
    EXPECT_EQ(TempDir::ReadFile(data), "not a data file");
}

TEST_F(TaskCommandsTest, RunAsksOnATerminalOrTakesYes) {
    dir.WriteFile("src/a.txt", "abc", 1700000000);
    dir.MakeFolder("dst");
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);

    // Without a terminal and without --yes, run refuses with status 3, names --yes in its message
    // and copies nothing.
    const CliResult refused = Cli({"run", "--all"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_THAT(refused.err, HasSubstr("--yes"));
    EXPECT_FALSE(TempDir::Exists(dir.Path("dst/src/a.txt")));

    const CliResult run = Cli({"run", "1", "--yes"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(TempDir::ReadFile(dir.Path("dst/src/a.txt")), "abc");
    EXPECT_THAT(run.out, HasSubstr("добавлено = 1"));

    // A second run finds nothing to change and reports the folders as identical.
    const CliResult again = Cli({"run", "--all", "--yes"});
    EXPECT_EQ(again.status, 0);
    EXPECT_THAT(again.out, HasSubstr("Папки идентичны"));
}

// The daemon with a start-up run: every task runs at the first tick.
TEST_F(TaskCommandsTest, DaemonRunsTasksButNeverMirrorsAnEmptySource) {
    dir.WriteFile("photos/new.jpg", "jpeg", 1700000000);
    dir.MakeFolder("usb");  // an empty source: the drive is not there
    // The usb mirror holds the only copy of a file; mirroring the empty source would delete it.
    dir.WriteFile("backup/usb/precious.doc", "only copy", 1700000000);
    {
        ProgramState state;
        state.settings.RunAllAtStart = true;
        for (const char* source : {"photos", "usb"}) {
            // The tasks are built and saved straight into the data file instead of through add.
            auto task = std::make_shared<AListZadan>();
            InitTask(*task, true);
            task->Otkuda = dir.Path(source);
            task->Kuda = dir.Path("backup");
            task->Time = 0.5;
            state.TaskList.push_back(task);
        }
        testing::RecordingUserInterface ui;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
    }
    testing::BackgroundCli daemon({"daemon", "--data", data}, dir.path());
    // Waits up to 20 for the photos task's one added file; the empty usb source is reported on the
    // error stream only, as the next checks show.
    ASSERT_TRUE(daemon.WaitForOutput("добавлено = 1", 20)) << daemon.Output();
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);
    EXPECT_THAT(daemon.Errors(), HasSubstr("Папка-источник пуста"));
    EXPECT_THAT(daemon.Output(), Not(HasSubstr("Папка-источник пуста")));
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/usb/precious.doc")), "only copy");
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/photos/new.jpg")), "jpeg");
}

// With RunAllAtStart and RunTodaysPassed the daemon catches up, as the window does: after its
// start-up run, a task of today whose time has passed runs as soon as the daemon sees it.
TEST_F(TaskCommandsTest, DaemonCatchesUpTodaysPassedTasks) {
    dir.WriteFile("photos/new.jpg", "jpeg", 1700000000);
    dir.WriteFile("docs/a.txt", "text", 1700000000);
    dir.MakeFolder("backup");
    {
        ProgramState state;
        state.settings.RunAllAtStart = true;
        state.settings.RunTodaysPassed = true;
        auto task = std::make_shared<AListZadan>();
        InitTask(*task, false);
        task->Otkuda = dir.Path("photos");
        task->Kuda = dir.Path("backup");
        task->DnNedel[0] = true;  // Mondays at midnight: not due on its own at the start
        state.TaskList.push_back(task);
        testing::RecordingUserInterface ui;
        ASSERT_TRUE(SaveDataFile(state, ui, data));
    }
    testing::BackgroundCli daemon({"daemon", "--data", data}, dir.path());
    ASSERT_TRUE(daemon.WaitForOutput("добавлено = 1", 20)) << daemon.Output();
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/photos/new.jpg")), "jpeg");
    // Every day at midnight: passed today, whatever the time now.
    ASSERT_EQ(Cli({"add", "docs", "backup", "--time", "00:00", "--days", "1,2,3,4,5,6,7"}).status,
              0);
    ASSERT_TRUE(daemon.WaitForOutput("прочитан заново (заданий: 2)", 20)) << daemon.Output();
    ASSERT_TRUE(daemon.WaitForOutput(
        dir.Path("docs") + "  ->  " + dir.Path("backup") + "  -  удалено = 0, добавлено = 1", 20))
        << daemon.Output();
    // SIGTERM ends the daemon with status 0.
    EXPECT_EQ(daemon.Stop(SIGTERM), 0);
    EXPECT_EQ(TempDir::ReadFile(dir.Path("backup/docs/a.txt")), "text");
}

TEST_F(TaskCommandsTest, DaemonReadsTheDataFileAgainWhenAnotherProgramChangesIt) {
    dir.MakeFolder("src");
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "10:00", "--days", "1"}).status, 0);
    testing::BackgroundCli daemon({"daemon", "--data", data}, dir.path());
    // Waits for the daemon's first reading of the data file, which reports one task.
    ASSERT_TRUE(daemon.WaitForOutput("(заданий: 1)", 10)) << daemon.Output();
    ASSERT_EQ(Cli({"add", "src", "dst", "--time", "11:00", "--days", "2"}).status, 0);
    EXPECT_TRUE(daemon.WaitForOutput("прочитан заново (заданий: 2)", 10)) << daemon.Output();
    // SIGINT ends the daemon cleanly, with status 0, as SIGTERM does.
    EXPECT_EQ(daemon.Stop(SIGINT), 0);
}

}  // namespace
}  // namespace twinfold
