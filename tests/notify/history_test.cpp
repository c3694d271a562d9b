/*
 * Tests how history records turn into row text and colour by outcome, and how clicks on the
 * columns sort the list. Record builds a record with only the fields these checks read.
 */
#include "notify/history.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

// A negative size marks the record as still running whatever result is passed; only Done records
// carry kei (from added) and keiRzm (from size).
HistoryPtr Record(double start, double duration, int64_t size, const std::string& pair,
                  RunResult result = RunResult::Done, int32_t added = 1) {
    auto record = std::make_shared<AListZadany>();
    record->DT = start;
    record->Vrem = duration;
    record->Size = size;
    record->Puti = pair;
    record->outcome.result = size < 0 ? RunResult::Running : result;
    if (result == RunResult::Done) {
        record->outcome.done.kei = added;
        record->outcome.done.keiRzm = size;
    }
    return record;
}

// A running row is grey with "?" for size; identical and refused rows are light red with no
// duration. A done row shows its duration and its size in megabytes with a comma: 1572864 /
// 1048576 gives "1,5". A done run that copied only empty files (added 3) still shows its duration
// and no colour, while one with nothing added loses the duration and turns light red.
TEST(History, RowsReadAsTheirOutcome) {
    const double start = EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0);
    const RowColour grey{201, 201, 201}, lightRed{255, 175, 175};
    const struct {
        HistoryPtr record;
        HistoryRowText text;
        std::optional<RowColour> colour;
    } cases[] = {
        {Record(start, -1, -1, "/a  ->  /b"),
         {"05.03.2024   10:00:00", "", "?", "/a  ->  /b"},
         grey},
        {Record(start, EncodeTime(0, 0, 2), 0, "/a  ->  /b  -  Папки идентичны",
                RunResult::Identical),
         {"05.03.2024   10:00:00", "", "0", "/a  ->  /b  -  Папки идентичны"},
         lightRed},
        {Record(start, EncodeTime(0, 0, 1), 0, "/a  ->  /b  -  x", RunResult::Refused),
         {"05.03.2024   10:00:00", "", "0", "/a  ->  /b  -  x"},
         lightRed},
        {Record(start, EncodeTime(1, 2, 3), 1572864, "/a  ->  /b"),
         {"05.03.2024   10:00:00", "01:02:03", "1,5", "/a  ->  /b"},
         std::nullopt},
        // Only empty files copied: no byte moved, but the run did change the mirror.
        {Record(start, EncodeTime(0, 0, 4), 0, "/a  ->  /b", RunResult::Done, 3),
         {"05.03.2024   10:00:00", "00:00:04", "0", "/a  ->  /b"},
         std::nullopt},
        // Every entry failed: nothing changed.
        {Record(start, EncodeTime(0, 0, 4), 0, "/a  ->  /b", RunResult::Done, 0),
         {"05.03.2024   10:00:00", "", "0", "/a  ->  /b"},
         lightRed},
    };
    for (const auto& c : cases) {
        const HistoryRowText text = FormatHistoryRow(*c.record);
        EXPECT_EQ(text.when, c.text.when);
        EXPECT_EQ(text.duration, c.text.duration) << c.record->Puti;
        EXPECT_EQ(text.size, c.text.size);
        EXPECT_EQ(text.pair, c.text.pair);
        EXPECT_EQ(HistoryRowColour(*c.record), c.colour) << c.record->Puti;
    }
}

// Durations are C 0.1, b 0.2, a 0.3. The first click on column 1 sorts ascending ("Cba"), a second
// reverses ("abC"). Column 3 sorts by text ignoring case, so a, b, C. Click returns true on a list
// with rows and false on an empty one.
TEST(History, ClicksSortByDurationBothWaysThenByTextIgnoringCase) {
    std::vector<HistoryPtr> list = {Record(3, 0.2, 5, "b"), Record(1, 0.1, 5, "C"),
                                    Record(2, 0.3, 5, "a")};
    HistorySort sort;
    auto pairs = [&] {
        std::string order;
        for (const auto& r : list) order += r->Puti;
        return order;
    };
    ASSERT_TRUE(sort.Click(list, 1));
    EXPECT_EQ(pairs(), "Cba");
    sort.Click(list, 1);
    EXPECT_EQ(pairs(), "abC");
    sort.Click(list, 3);
    EXPECT_EQ(pairs(), "abC");
    sort.Click(list, 0);
    sort.Click(list, 0);  // the second click on the start reverses: newest first
    EXPECT_EQ(list.front()->DT, 3);
    std::vector<HistoryPtr> empty;
    EXPECT_FALSE(sort.Click(empty, 0));
}

}  // namespace
}  // namespace twinfold
