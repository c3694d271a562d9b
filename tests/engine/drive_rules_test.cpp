// Mirrors onto drives with rules of their own (FAT, exFAT), played by the double over a plain
// folder: names, links and sizes the drive cannot hold are reported with their reason and
// passed by, an hour's shift of local time is no change, and permission bits the drive cannot
// keep are no failure. The real exFAT drive is exfat_drive_test.cpp.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "common/language_table.h"
#include "engine/destination_rules.h"
#include "engine_fixture.h"
#include "support/scoped_env.h"

namespace twinfold::testing {
namespace {

using ::testing::HasSubstr;

platform::VolumeTraits Plain() {
    return platform::TraitsOfType("ext4");
}

class DriveRulesTest : public EngineTest {
  public:
    // The reasons reported, by the last name of their path.
    std::map<std::string, std::string> Reasons() const {
        std::map<std::string, std::string> reasons;
        for (const auto& failure : ui.failures) {
            reasons[failure.path.substr(failure.path.rfind('/') + 1)] = failure.reason;
        }
        return reasons;
    }
};

TEST_F(DriveRulesTest, NamesLinksAndSizesTheDriveCannotHoldAreToldAndPassedBy) {
    platform::VolumeTraits fat = platform::TraitsOfType("vfat");
    fat.maxFileSize = 10;  // stands in for 4 GiB - 1
    fs.SetVolume(fat);
    Src("ok.txt", "fits");
    Src("a:b.txt");
    Src("ends.");
    Src("bad\xff.txt");
    Src("big.bin", std::string(11, 'b'));
    Src("dir?/inside.txt");
    dir.MakeLink("src/link", "ok.txt");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ui.failures.clear();
        Run();
        EXPECT_EQ(task->kei, round == 1 ? 1 : 0) << "only ok.txt is copied, once";
        const auto reasons = Reasons();
        ASSERT_EQ(reasons.size(), 6u);
        EXPECT_THAT(reasons.at("a:b.txt"), HasSubstr("не допускает в именах символ :"));
        EXPECT_THAT(reasons.at("ends."), HasSubstr("оканчивающиеся точкой или пробелом"));
        EXPECT_THAT(reasons.at("bad\xff.txt"), HasSubstr("не текст UTF-8"));
        EXPECT_THAT(reasons.at("big.bin"),
                    HasSubstr("больше, чем допускает его файловая система (vfat: 10)"));
        EXPECT_THAT(reasons.at("dir?"), HasSubstr("не допускает в именах символ ?"));
        EXPECT_THAT(reasons.at("link"), HasSubstr("нет символических ссылок"));
    }
    EXPECT_EQ(TempDir::ReadFile(mirror + "/ok.txt"), "fits");
    EXPECT_FALSE(TempDir::Exists(mirror + "/big.bin"));
    EXPECT_FALSE(TempDir::Exists(mirror + "/dir?"));
}

TEST_F(DriveRulesTest, AChangedFileTooLargeForTheDriveKeepsItsOldCopy) {
    platform::VolumeTraits fat = platform::TraitsOfType("vfat");
    fat.maxFileSize = 10;
    fs.SetVolume(fat);
    Src("grown.log", std::string(20, 'g'), kTime + 10);
    Mir("grown.log", "small");
    Run();
    EXPECT_EQ(task->kzm, 0);
    EXPECT_EQ(TempDir::ReadFile(mirror + "/grown.log"), "small");
    ASSERT_EQ(ui.failures.size(), 1u);
    EXPECT_THAT(ui.failures[0].reason,
                HasSubstr("больше, чем допускает его файловая система (vfat: 10)"));
}

// Where the drive's type told nothing, its refusals still read as what they are.
TEST_F(DriveRulesTest, RefusalsOfAnUnknownDriveAreExplained) {
    fs.SetVolume(Plain());
    Src("what?.txt");
    Src("huge.iso", "data");
    dir.MakeLink("src/link", "what?.txt");
    fs.Fail(FsOp::Copy, "what?.txt", EINVAL, PathMatch::Suffix);
    fs.Fail(FsOp::Copy, "huge.iso", EFBIG, PathMatch::Suffix);
    fs.Fail(FsOp::Copy, "src/link", EPERM, PathMatch::Suffix);
    Run();
    const auto reasons = Reasons();
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_THAT(reasons.at("what?.txt"),
                HasSubstr("не допускает в именах символ ? (Invalid argument)"));
    EXPECT_THAT(reasons.at("huge.iso"), HasSubstr("больше, чем допускает его файловая система ("));
    EXPECT_THAT(reasons.at("link"),
                HasSubstr("нет символических ссылок (Operation not permitted)"));
}

TEST_F(DriveRulesTest, AnHourApartIsUnchangedOnlyWhereTheDriveKeepsLocalTime) {
    ScopedEnv tz("TZ", "UTC");
    struct Case {
        const char* name;
        int64_t mirrorTime;
        bool localTime;
        bool changed;
    };
    const Case cases[] = {
        {"an hour later", kTime + 3600, true, false},
        {"an hour earlier", kTime - 3600, true, false},
        {"an hour and a second", kTime + 3601, true, false},  // the same two-second step
        {"an hour and two seconds", kTime + 3602, true, true},
        {"two hours", kTime + 7200, true, true},
        {"an hour on a drive of UTC", kTime + 3600, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::VolumeTraits traits = platform::TraitsOfType("exfat");
        traits.localTime = c.localTime;
        fs.SetVolume(traits);
        Src("photo.jpg", "jpeg", kTime);
        Mir("photo.jpg", "jpeg", c.mirrorTime);
        Analyse();
        EXPECT_EQ(task->kzm, c.changed ? 1 : 0);
    }
    // The size still counts.
    Mir("photo.jpg", "jpeg!", kTime + 3600);
    Analyse();
    EXPECT_EQ(task->kzm, 1);
}

// 02:30 comes twice in Berlin on 2026-10-25: first in summer time (00:30 UTC), then, the
// clocks put back, in winter time (01:30 UTC). A file saved at the first and changed at the
// second, to the same size, is a new version; only where the drive keeps local time is an hour
// apart the same (its times all move by that hour when the clocks change).
TEST_F(DriveRulesTest, TheHourThatComesTwiceIsTwoTimesInUtc) {
    ScopedEnv tz("TZ", "Europe/Berlin");
    const int64_t summer = 1792888200;  // 02:30 CEST
    const int64_t winter = 1792891800;  // 02:30 CET
    struct Case {
        const char* drive;
        int64_t source;
        int64_t copy;
        bool changed;
    };
    const Case cases[] = {
        {"ext4", winter, summer, true},
        {"ext4", summer, winter, true},
        {"ext4", winter + 1, winter, false},
        {"exfat", winter, summer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.drive) + " " + std::to_string(c.source - c.copy));
        fs.SetVolume(platform::TraitsOfType(c.drive));
        Src("notes.txt", "v2", c.source);
        Mir("notes.txt", "v1", c.copy);
        Run();
        EXPECT_EQ(task->kzm, c.changed ? 1 : 0);
        EXPECT_EQ(TempDir::ReadFile(mirror + "/notes.txt"), c.changed ? "v2" : "v1");
        Analyse();
        EXPECT_EQ(Counts(), (std::array<int64_t, 6>{})) << "a second run does nothing";
    }
}

// FAT and exFAT keep dates from 1980 to 2107 in local time; a file dated outside comes back
// from the drive with the time it stored instead, and that is the same file.
TEST_F(DriveRulesTest, TimesTheDriveCannotHoldAreComparedAsItStoresThem) {
    ScopedEnv tz("TZ", "Europe/Berlin");
    const int64_t in1975 = 170856000;        // 1975-06-01 12:00 UTC
    const int64_t first1980 = 315529200;     // 1980-01-01 00:00 in Berlin
    const int64_t in2150 = 5693371200;       // 2150-06-01 12:00 UTC
    const int64_t last2107 = 4354815598;     // 2107-12-31 23:59:58 in Berlin
    const int64_t wrapped2150 = 1653998400;  // 2022-05-31 12:00 UTC: exfat-fuse's year, mod 128
    const int64_t in2000 = 946684800;
    struct Case {
        const char* what;
        const char* drive;
        int64_t source;
        int64_t copy;
        bool changed;
    };
    const Case cases[] = {
        {"1975 kept as the first moment of 1980", "exfat", in1975, first1980, false},
        {"1975 on FAT", "vfat", in1975, first1980, false},
        {"1975 against the next step", "exfat", in1975, first1980 + 2, true},
        {"1975 an hour off, as local times are", "vfat", in1975, first1980 + 3600, false},
        {"1975 on a drive that holds it", "ext4", in1975, first1980, true},
        {"2000 is no time out of range", "exfat", in2000, first1980, true},
        {"2150 kept as the last moment of 2107", "vfat", in2150, last2107, false},
        {"2150 kept with its year modulo 128", "exfat", in2150, wrapped2150, false},
        {"2150 against 2022 of the true calendar", "exfat", in2150, wrapped2150 + 86400, true},
        {"2150 on a drive that holds it", "ext4", in2150, wrapped2150, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.SetVolume(platform::TraitsOfType(c.drive));
        Src("old.txt", "same", c.source);
        Mir("old.txt", "same", c.copy);
        Analyse();
        EXPECT_EQ(task->kzm, c.changed ? 1 : 0);
    }
}

// Every pair of names an exFAT drive takes for one is seen as a clash, not just ASCII.
TEST_F(DriveRulesTest, NamesThatFoldToOneAreAClashInEveryScript) {
    fs.SetVolume(platform::TraitsOfType("exfat"));
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"λόγος.txt", "ΛΌΓΟΣ.txt"}, {"ς", "σ"}, {"Việt", "VIỆT"}, {"ǎ", "Ǎ"},
        {"ＡＢＣ", "ａｂｃ"},       {"Ⅻ", "ⅻ"}, {"Ⓐ", "ⓐ"},       {"Արամ", "ԱՐԱՄ"},
    };
    for (const auto& [a, b] : pairs) {
        Src(a, "first");
        Src(b, "second");
    }
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ui.failures.clear();
        Run();
        EXPECT_EQ(task->kei, round == 1 ? 8 : 0) << "one of each pair";
        ASSERT_EQ(ui.failures.size(), 8u);
        for (const auto& failure : ui.failures) {
            EXPECT_THAT(failure.reason, HasSubstr("имена различаются только регистром букв"));
        }
    }
    EXPECT_EQ(NamesIn(mirror).size(), 8u);
}

TEST_F(DriveRulesTest, PermissionBitsTheDriveCannotKeepAreNoFailure) {
    TempDir::SetMode(Src("a.sh", "a"), 0755);
    TempDir::SetMode(Mir("a.sh", "a"), 0644);
    TempDir::SetMode(Src("b.sh", "b"), 0700);
    TempDir::SetMode(Mir("b.sh", "b"), 0644);
    TempDir::SetMtime(src, kTime);
    TempDir::SetMtime(mirror, kTime);

    // A drive known to have no permission bits is not asked.
    fs.SetVolume(platform::TraitsOfType("exfat"));
    Run();
    EXPECT_EQ(Counts(), (std::array<int64_t, 6>{}));
    EXPECT_EQ(fs.Calls(FsOp::SetAttributes), 0);
    EXPECT_TRUE(ui.failures.empty());

    // One that turns out unable to keep them is asked once in a run, and nothing is told.
    fs.SetVolume(Plain());
    fs.Fail(FsOp::SetAttributes, mirror, ENOSYS, PathMatch::Substring);
    Run();
    EXPECT_EQ(fs.Calls(FsOp::SetAttributes), 1);
    EXPECT_TRUE(ui.failures.empty());
}

// Folder times are compared to the step in which each drive keeps them (kTime is even).
TEST(DestinationRules, FolderTimesAreComparedToTheDrivesOwnStep) {
    struct Case {
        const char* drive;
        int64_t sourceSec;
        int32_t sourceNsec;
        int64_t copySec;
        int32_t copyNsec;
        bool same;
    };
    const Case cases[] = {
        {"ext4", kTime, 5, kTime, 5, true},
        {"ext4", kTime, 5, kTime, 6, false},
        {"ext4", kTime + 1, 0, kTime, 0, false},
        {"fuse.sshfs", kTime, 900'000'000, kTime, 0, true},
        {"fuse.sshfs", kTime + 1, 0, kTime, 0, false},
        {"vfat", kTime + 1, 500, kTime, 0, true},
        {"vfat", kTime + 2, 0, kTime, 0, false},
        {"exfat", kTime + 1, 0, kTime, 0, false},
        {"exfat", kTime + 1, 15'000'000, kTime + 1, 10'000'000, true},
        {"exfat", kTime + 1, 25'000'000, kTime + 1, 10'000'000, false},
        {"exfat", kTime + 1, 0, kTime + 1 + 3600, 0, true},  // a summer hour apart
        {"fuse.exfat", kTime + 1, 990'000'000, kTime + 1, 0, true},
    };
    for (const Case& c : cases) {
        const DestinationRules rules(platform::TraitsOfType(c.drive));
        EXPECT_EQ(rules.SameFolderTime(c.sourceSec, c.sourceNsec, c.copySec, c.copyNsec), c.same)
            << c.drive << " " << c.sourceSec - kTime << "." << c.sourceNsec << " against "
            << c.copySec - kTime << "." << c.copyNsec;
    }
}

TEST(DestinationRules, NamesAFatDriveRefuses) {
    const DestinationRules rules(platform::TraitsOfType("exfat"));
    const auto refusal = [&rules](const std::string& name) {
        AListFiles entry;
        entry.Name = name;
        return rules.RefusalOf(entry, LanguageTable());
    };
    std::string longest;
    for (int i = 0; i < 85; ++i) longest += "\xd1\x8f";  // я: one unit, two bytes
    for (int i = 0; i < 170; ++i) longest += "x";
    std::string tooLong = longest + "x";
    std::string emoji;
    for (int i = 0; i < 127; ++i) emoji += "\xf0\x9f\x98\x80";  // two units each
    for (const std::string& name :
         std::vector<std::string>{"plain.txt", "Ünïcødé я", ".hidden", "a.b.c", longest}) {
        EXPECT_EQ(refusal(name), "") << name;
    }
    for (const std::string& name :
         std::vector<std::string>{"a*b", "a\"b", "a<b", "a>b", "a|b", "a\\b", "tab\there", "ends ",
                                  "ends.", tooLong, emoji + "xx", "\xc0\xaf"}) {
        EXPECT_THAT(refusal(name), HasSubstr("не может храниться на этом диске: ")) << name;
    }
    EXPECT_EQ(refusal(emoji + "x"), "") << "255 units";
    // A drive of Linux's own rules takes them all.
    AListFiles entry;
    entry.Name = "a:b*c?.";
    EXPECT_EQ(DestinationRules(Plain()).RefusalOf(entry, LanguageTable()), "");
}

}  // namespace
}  // namespace twinfold::testing
