// The settings page's rules for what a run removes: previous versions (the fourth way to treat
// it), their rules and their size on the mirrors' drives, counted without holding the window;
// and the limits of a big deletion.

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include "common/language_table.h"
#include "support/temp_dir.h"
#include "ui/settings_page.h"

using namespace twinfold;
using namespace twinfold::ui;

// Each test builds a SettingsPage over a local Settings (and, in one test, a DeletionLimits).
// ShowSettings fills the widgets, the test changes them, and TakeSettings writes them back. The
// widgets are found by object name, so renaming one in the page breaks the findChild lookup and
// the QVERIFY that follows it.
class SettingsVersionsTest : public QObject {
    Q_OBJECT

  private slots:
    void TheRulesFollowTheBoxAndGoBackIntoTheSettings() {
        Settings settings;
        // The four values are read back below as enabled, keepDays, keepRuns and freeFloorBytes,
        // in that order; -1 as the floor is the automatic choice tried in the next test.
        settings.Versions = {true, 14, 3, -1};
        SettingsPage page(settings);
        page.ShowSettings();
        auto* keep = page.findChild<QCheckBox*>("Check_Versions");
        auto* trash = page.findChild<QCheckBox*>("Check_UdalvKorzin");
        auto* days = page.findChild<QSpinBox*>("Spin_VersionDays");
        auto* runs = page.findChild<QSpinBox*>("Spin_VersionRuns");
        QVERIFY(keep && trash && days && runs);
        QVERIFY(keep->isChecked());
        QCOMPARE(days->value(), 14);
        QCOMPARE(runs->value(), 3);
        // Versions take what the Trash would take: its box waits meanwhile.
        QVERIFY(!trash->isEnabled());
        // Unticking the version box frees the Trash box and turns off the day count; ticking it
        // again must come before the values are set, or the disabled spins would be what
        // TakeSettings reads.
        keep->setChecked(false);
        QVERIFY(trash->isEnabled());
        QVERIFY(!days->isEnabled());
        keep->setChecked(true);
        days->setValue(60);
        // A run count of zero is taken back as zero, not replaced by anything.
        runs->setValue(0);
        page.TakeSettings();
        QCOMPARE(settings.Versions.enabled, true);
        QCOMPARE(settings.Versions.keepDays, 60);
        QCOMPARE(settings.Versions.keepRuns, 0);
    }

    void TheFreeSpaceFloorIsAutomaticNoneOrMegabytes() {
        Settings settings;
        // 3 MiB plus 5 bytes shows as 3 whole megabytes, yet TakeSettings gives back the exact
        // byte count while the spin is left at its shown value.
        settings.Versions = {true, 30, 10, 3 * 1024 * 1024 + 5};  // set in bytes in the side file
        SettingsPage page(settings);
        page.ShowSettings();
        auto* floor = page.findChild<QSpinBox*>("Spin_VersionsFreeFloor");
        QVERIFY(floor);
        QCOMPARE(floor->value(), 3);
        page.TakeSettings();
        QCOMPARE(settings.Versions.freeFloorBytes, int64_t{3 * 1024 * 1024 + 5});
        // Zero means no floor and stays distinct from -1, the automatic floor.
        floor->setValue(0);
        page.TakeSettings();
        QCOMPARE(settings.Versions.freeFloorBytes, int64_t{0});
        floor->setValue(-1);  // the automatic floor, shown in words
        page.TakeSettings();
        QCOMPARE(settings.Versions.freeFloorBytes, int64_t{-1});
        LanguageTable language;
        QVERIFY(language.LoadBuiltIn(0));
        // The automatic floor's words come from the language table passed here, so the spin's text
        // is compared with that table's row rather than a fixed string.
        page.ShowVersionTexts(language);
        QCOMPARE(floor->text(), QString::fromStdString(language.LangText(269)));
        QVERIFY(!floor->accessibleName().isEmpty());
        // A changed value is stored as megabytes times 1024 times 1024: 2048 becomes 2147483648
        // bytes, beyond a 32-bit int, hence the int64_t.
        floor->setValue(2048);
        page.TakeSettings();
        QCOMPARE(settings.Versions.freeFloorBytes, int64_t{2048} * 1024 * 1024);
    }

    void TheLimitsOfABigDeletionAreShownAndTaken() {
        Settings settings;
        DeletionLimits limits;
        limits.sharePercent = 30;
        limits.count = 200;
        // `forced` has no widget; TakeSettings must leave it as it is, which the later QVERIFY
        // checks.
        limits.forced = true;  // one run's choice: the page leaves it alone
        SettingsPage page(settings);
        // The limits are handed over before ShowSettings, whose spins then show 30 and 200.
        page.SetDeletionLimits(limits);
        page.ShowSettings();
        auto* share = page.findChild<QSpinBox*>("Spin_GuardShare");
        auto* count = page.findChild<QSpinBox*>("Spin_GuardCount");
        QVERIFY(share && count);
        QCOMPARE(share->value(), 30);
        QCOMPARE(count->value(), 200);
        QCOMPARE(share->maximum(), 100);
        share->setValue(75);
        count->setValue(0);
        page.TakeSettings();
        QCOMPARE(limits.sharePercent, 75);
        QCOMPARE(limits.count, 0);
        QVERIFY(limits.forced);
        LanguageTable language;
        QVERIFY(language.LoadBuiltIn(0));
        // Accessible names are checked only after ShowLaterCaptions has run with a loaded
        // language.
        page.ShowLaterCaptions(language);
        QCOMPARE(share->accessibleName(), QString::fromStdString(language.LangText(322)));
        QVERIFY(!count->accessibleName().isEmpty());
    }

    void TheSizeOnTheDrivesIsCountedInTheBackgroundAndNamed() {
        testing::TempDir dir;
        // Two version files of 1500 and 500 bytes under one destination's .versions folder; the
        // expected total is 2000.
        dir.WriteFile("dst/.versions/Photos/2026-01-02 030405/a.jpg", std::string(1500, 'x'));
        dir.WriteFile("dst/.versions/Docs/2026-01-03 030405/b.txt", std::string(500, 'x'));
        Settings settings;
        SettingsPage page(settings);
        LanguageTable language;
        QVERIFY(language.LoadBuiltIn(0));
        page.ShowVersionTexts(language);
        const std::string destination = dir.Path("dst");
        // The same destination is given twice, with and without a trailing slash; the label shows
        // 2000 bytes, not 4000, so both spellings are counted as one drive.
        page.SetVersionsSizeSources(
            [destination] {
                return std::vector<std::string>{destination, destination + "/"};
            },
            [](int64_t bytes) { return QString("%1 bytes").arg(bytes); });
        auto* size = page.findChild<QLabel*>("Label_VersionsSize");
        QVERIFY(size);
        page.show();
        // QTRY_VERIFY turns the event loop until the label holds the total, since the count
        // finishes after show() has returned.
        QTRY_VERIFY(size->text().contains("2000 bytes"));
        QVERIFY(size->text().startsWith(QString::fromUtf8("Предыдущие версии на дисках зеркал:")));
        QCOMPARE(size->accessibleName(), size->text().trimmed());
        QVERIFY(!page.findChild<QCheckBox*>("Check_Versions")->accessibleName().isEmpty());
    }
};

QTEST_MAIN(SettingsVersionsTest)
#include "settings_versions_test.moc"
