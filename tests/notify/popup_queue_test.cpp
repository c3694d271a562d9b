/*
 * Tests the popup notice helpers: cutting and marking up the text, pacing queued reports one per
 * timer tick, picking the alert style from the skin index, sizing the alert from the screen, and
 * the status bar's clock line.
 */
#include "notify/popup_queue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/date_time.h"
#include "common/language_table.h"
#include "notify/alert_style.h"
#include "notify/status_clock.h"

namespace twinfold {
namespace {

std::string Repeat(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

// The limit counts characters, not bytes: 256 two-byte letters are cut to 255 letters, 510 bytes,
// and an empty text stays empty.
TEST(PopupText, CutsAt255CharactersNeverInsideOne) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {Repeat("a", 255), Repeat("a", 255)},
        {Repeat("a", 256), Repeat("a", 255)},
        // Two-byte letters: 255 of them are 510 bytes, and the 256th is dropped whole.
        {Repeat("ж", 256), Repeat("ж", 255)},
        // The cut takes no notice of markup.
        {Repeat("x", 250) + "<b>bold</b>", Repeat("x", 250) + "<b>bo"},
    };
    for (const Case& c : cases) EXPECT_EQ(CutPopupText(c.text), c.expected) << c.text.size();
}

TEST(PopupText, Markup) {
    EXPECT_EQ(HtmlBold("Готово"), "<b>Готово</b>");
    EXPECT_EQ(HtmlCentered("a<br>b"), "<div width=\"100%\"><p align=\"center\">a<br>b</p></div>");
}

// Queue appends a report and starts the pacer. Each Tick shows the oldest report centered and cut
// to 255 characters, and the tick that takes the last report stops the pacer.
TEST(PopupPacer, ShowsOneReportPerTickOldestFirstThenStops) {
    std::deque<std::string> queue;
    PopupPacer pacer;
    EXPECT_FALSE(pacer.Running());
    pacer.Queue(queue, "one");
    pacer.Queue(queue, "two");
    pacer.Queue(queue, Repeat("z", 300));
    EXPECT_TRUE(pacer.Running());

    std::vector<std::string> shown;
    auto display = [&](const std::string& html) { shown.push_back(html); };
    EXPECT_TRUE(pacer.Tick(queue, display));
    EXPECT_EQ(shown, std::vector<std::string>{HtmlCentered("one")});
    EXPECT_TRUE(pacer.Running());
    EXPECT_TRUE(pacer.Tick(queue, display));
    EXPECT_TRUE(pacer.Tick(queue, display));
    EXPECT_FALSE(pacer.Running());
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], HtmlCentered(Repeat("z", 255)));

    // A tick that finds nothing only switches the timer off.
    pacer.Wake(queue);
    // Wake on an empty queue leaves the pacer stopped, and the following Tick returns false
    // without showing anything.
    EXPECT_FALSE(pacer.Running());
    EXPECT_FALSE(pacer.Tick(queue, display));
    EXPECT_EQ(shown.size(), 3u);
}

// A display that throws still has its report taken from the queue, and the pacer keeps running for
// "next".
TEST(PopupPacer, FailingDisplayStillRemovesTheReport) {
    std::deque<std::string> queue{"broken", "next"};
    PopupPacer pacer;
    pacer.Wake(queue);
    EXPECT_TRUE(pacer.Running());
    EXPECT_TRUE(pacer.Tick(queue, [](const std::string&) { throw std::runtime_error("no"); }));
    EXPECT_EQ(queue, std::deque<std::string>{"next"});
    EXPECT_TRUE(pacer.Running());
}

// Indices 43 and 45 share a style, as do 44 and 47, and 48 and 51; indices outside the listed
// ones, such as 0, 41, 52 and 81, fall back to Terminal.
TEST(AlertStyle, FollowsTheSkinIndex) {
    const std::vector<std::pair<int, AlertStyle>> cases = {
        {42, AlertStyle::Office2007Luna},   {43, AlertStyle::Office2010Black},
        {45, AlertStyle::Office2010Black},  {44, AlertStyle::Office2010Silver},
        {47, AlertStyle::Office2010Silver}, {46, AlertStyle::Office2010Blue},
        {48, AlertStyle::Office2013White},  {51, AlertStyle::Office2013White},
        {77, AlertStyle::Windows7},         {80, AlertStyle::Windows8},
        {41, AlertStyle::Terminal},         {52, AlertStyle::Terminal},
        {81, AlertStyle::Terminal},         {0, AlertStyle::Terminal},
    };
    for (const auto& [skin, style] : cases) EXPECT_EQ(AlertStyleForSkin(skin), style) << skin;
}

// A 1920 by 1080 screen gives 550 by 180 and a 3841 by 2160 screen gives 960 by 360, while 600
// high still gets 160.
TEST(AlertStyle, SizeIsAShareOfTheScreenWithAFloor) {
    EXPECT_EQ(AlertSizeForScreen(1920, 1080).width, 550);
    EXPECT_EQ(AlertSizeForScreen(1920, 1080).height, 180);
    EXPECT_EQ(AlertSizeForScreen(3841, 2160).width, 960);
    EXPECT_EQ(AlertSizeForScreen(3841, 2160).height, 360);
    EXPECT_EQ(AlertSizeForScreen(800, 600).height, 160);
}

TEST(StatusClock, ReadsTodayWeekdayDateAndTimeInTheLanguagesForms) {
    LanguageTable russian;
    // 2024-03-05 was a Tuesday.
    const TDateTime now = EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9);
    // Default TextFormats give the day-first date with dots; the words come from the language
    // table.
    EXPECT_EQ(StatusClockText(now, russian, TextFormats{}),
              " Сегодня  вторник  05.03.2024  07:04:09");
    TextFormats english;
    english.ShortDateFormat = "yyyy-MM-dd";
    // Changing only the short date format changes the date, while the words and the time stay the
    // same.
    EXPECT_EQ(StatusClockText(now, russian, english), " Сегодня  вторник  2024-03-05  07:04:09");
}

}  // namespace
}  // namespace twinfold
