#include "notify/history.h"

#include <gtest/gtest.h>

namespace twinfold {
namespace {

HistoryPtr Record(double start, double duration, int64_t size, const std::string& pair) {
    auto record = std::make_shared<AListZadany>();
    record->DT = start;
    record->Vrem = duration;
    record->Size = size;
    record->Puti = pair;
    return record;
}

TEST(History, RowsReadAsRunningIdenticalOrDone) {
    const double start = EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0);
    const struct {
        HistoryPtr record;
        HistoryRowText text;
        std::optional<RowColour> colour;
    } cases[] = {
        {Record(start, -1, -1, "/a  ->  /b"),
         {"05.03.2024   10:00:00", "", "?", "/a  ->  /b"},
         RowColour{201, 201, 201}},
        {Record(start, EncodeTime(0, 0, 2), 0, "/a  ->  /b  -  Папки идентичны"),
         {"05.03.2024   10:00:00", "", "0", "/a  ->  /b  -  Папки идентичны"},
         RowColour{255, 175, 175}},
        {Record(start, EncodeTime(1, 2, 3), 1572864, "/a  ->  /b"),
         {"05.03.2024   10:00:00", "01:02:03", "1,5", "/a  ->  /b"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const HistoryRowText text = FormatHistoryRow(*c.record);
        EXPECT_EQ(text.when, c.text.when);
        EXPECT_EQ(text.duration, c.text.duration) << c.record->Puti;
        EXPECT_EQ(text.size, c.text.size);
        EXPECT_EQ(text.pair, c.text.pair);
        EXPECT_EQ(HistoryRowColour(*c.record), c.colour);
    }
}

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
