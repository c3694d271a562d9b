// The exit status and the history text of a run both follow from its outcome, never from its text.

#include "cli/exit_status.h"

#include <gtest/gtest.h>

#include "engine/run_texts.h"

namespace twinfold::cli {
namespace {

// Adds `failures` copy failures on distinct paths. Only their number shapes the status and the
// text.
RunOutcome Outcome(RunResult result, RunCounts done = {}, size_t failures = 0) {
    RunOutcome outcome;
    outcome.result = result;
    outcome.done = done;
    for (size_t i = 0; i < failures; ++i) {
        outcome.failures.push_back({FailedAction::Copy, "/m/f" + std::to_string(i), "EACCES"});
    }
    return outcome;
}

// `reason` is printed verbatim after the pair, whatever the row.
RunOutcome Refused(int row, const std::string& reason) {
    RunOutcome outcome = Outcome(RunResult::Refused);
    outcome.reasonRow = row;
    outcome.reason = reason;
    return outcome;
}

// A held deletion is a Done result with heldDeletions set, not a RunResult of its own.
RunOutcome HeldBack(int64_t held, RunCounts done = {}, size_t failures = 0) {
    RunOutcome outcome = Outcome(RunResult::Done, done, failures);
    outcome.heldDeletions = held;
    return outcome;
}

// On a Done result the flag inserts "Папки идентичны" before the counts.
RunOutcome IdenticalAfterRun(RunCounts done) {
    RunOutcome outcome = Outcome(RunResult::Done, done);
    outcome.foldersIdentical = true;
    return outcome;
}

TEST(ExitStatus, FollowsTheOutcomeAndSoDoesTheText) {
    // Default-constructed, the table gives the Russian texts the cases expect.
    const LanguageTable russian;
    const std::string pair = "/s  ->  /d";
    const std::string none = "удалено = 0, добавлено = 0, заменено = 0";
    const struct {
        RunOutcome outcome;
        int status;
        std::string text;
    } cases[] = {
        {Outcome(RunResult::Running), kExitInterrupted, pair},
        // Copying only empty files or folders moves no byte and is still a success.
        {Outcome(RunResult::Done, {0, 0, 3, 0, 0, 0}), kExitDone,
         pair + "  -  удалено = 0, добавлено = 3, заменено = 0"},
        {IdenticalAfterRun({0, 0, 2, 0, 0, 0}), kExitDone,
         pair + "  -  Папки идентичны  -  удалено = 0, добавлено = 2, заменено = 0"},
        {Outcome(RunResult::Done, {1, 5, 0, 0, 1, 2048}), kExitDone,
         pair + "  -  удалено = 1  ( 5 байт ), добавлено = 0, заменено = 1  ( 2 Кб )"},
        // Every entry failed: nothing done, and not a refusal either.
        {Outcome(RunResult::Done, {}, 2), kExitIncomplete,
         pair + "  -  " + none + ", не удалось = 2"},
        {Outcome(RunResult::Done, {0, 0, 1, 4, 0, 0}, 1), kExitIncomplete,
         pair + "  -  удалено = 0, добавлено = 1  ( 4 байта ), заменено = 0, не удалось = 1"},
        {Outcome(RunResult::Interrupted, {0, 0, 1, 4, 0, 0}, 1), kExitInterrupted,
         pair + "  -  Синхронизация прервана  -  удалено = 0, добавлено = 1  ( 4 байта ), "
                "заменено = 0, не удалось = 1"},
        {Outcome(RunResult::Identical), kExitDone, pair + "  -  Папки идентичны"},
        {Outcome(RunResult::NothingToDo), kExitDone, pair + "  -  "},
        // An unreadable source: nothing planned, yet not identical and not a success.
        {Outcome(RunResult::NothingToDo, {}, 1), kExitIncomplete, pair + "  -  не удалось = 1"},
        {Refused(122, "Нельзя копировать саму в себя"), kExitRefused,
         pair + "  -  Нельзя копировать саму в себя"},
        {Refused(123, "На диске  /mnt  не хватает места"), kExitRefused,
         pair + "  -  На диске  /mnt  не хватает места"},
        // A big deletion held back is its own outcome, above entries that failed.
        {HeldBack(1240, {0, 0, 1, 4, 0, 0}, 1), kExitDeletionsHeld,
         pair + "  -  Отложено удалений: 1240  -  удалено = 0, добавлено = 1  ( 4 байта ), "
                "заменено = 0, не удалось = 1"},
    };
    // Both results derive from the same outcome; the text is also the failure message.
    for (const auto& c : cases) {
        EXPECT_EQ(ExitStatusOf(c.outcome), c.status) << c.text;
        EXPECT_EQ(ResultText(russian, pair, c.outcome, TextFormats{}), c.text);
    }
}

TEST(ExitStatus, OfSeveralRecordsTheGravestWins) {
    // Wraps each outcome in a fresh history record, the element type the list overload takes.
    const auto record = [](RunOutcome outcome) {
        auto made = std::make_shared<AListZadany>();
        made->outcome = std::move(outcome);
        return made;
    };
    const HistoryPtr done = record(Outcome(RunResult::Done, {0, 0, 1, 1, 0, 0}));
    const HistoryPtr failed = record(Outcome(RunResult::Done, {}, 1));
    const HistoryPtr refused = record(Refused(121, "Исходная папка не существует"));
    const HistoryPtr interrupted = record(Outcome(RunResult::Interrupted));
    // The ranking shown, gravest first: interrupted, refused, deletions held, incomplete, done. An
    // empty list, a declined run, counts as interrupted.
    EXPECT_EQ(ExitStatusOf(std::vector<HistoryPtr>{}), kExitInterrupted);  // declined
    EXPECT_EQ(ExitStatusOf({done, record(Outcome(RunResult::Identical))}), kExitDone);
    EXPECT_EQ(ExitStatusOf({done, failed}), kExitIncomplete);
    EXPECT_EQ(ExitStatusOf({failed, refused, done}), kExitRefused);
    EXPECT_EQ(ExitStatusOf({refused, interrupted, failed}), kExitInterrupted);
    const HistoryPtr held = record(HeldBack(12));
    EXPECT_EQ(ExitStatusOf({failed, held, done}), kExitDeletionsHeld);
    EXPECT_EQ(ExitStatusOf({held, refused}), kExitRefused);
}

}  // namespace
}  // namespace twinfold::cli
