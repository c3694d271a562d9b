#pragma once
// The page "Настройки": every program setting in its control. The page shows the settings, hands
// the controls' states back when they are applied, and changes the two settings that take effect
// at once (no deleting, random order); the window does the applying.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "common/language_table.h"
#include "common/settings.h"
#include "ui/deletion_limits_controls.h"
#include "ui/language_targets.h"
#include "ui/versions_size_counter.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace twinfold::ui {

class SettingsPage : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsPage(Settings& settings, QWidget* parent = nullptr);

    // ShowSettings: writes every setting into its control; the dependent controls follow.
    void ShowSettings();
    // The language chosen on the page: the combo's language and the text of Edit_lang.
    uint8_t ChosenLanguageIndex() const;
    std::string ChosenLanguageFile() const;
    void ShowLanguageFile(const std::string& file);
    // The language box names the language file in force (its first row) as a fourth item, so an
    // English window does not say "Русский"; empty: the file item goes. Picking a built-in
    // language in the box then clears the file field, so that applying switches to it.
    void ShowFileLanguage(const QString& name);
    // Captions of the rows a language file does not carry (the built-in table's are read).
    void ShowLaterCaptions(const LanguageTable& language);
    // Copies the states of the check boxes, the radio pair and the spins into the settings.
    void TakeSettings() const;
    // Registers the page's captions with the steps of applying a language.
    void AddLanguageTargets(std::vector<LanguageTarget>& targets);

    // The captions of the previous versions' controls. Their rows came after the steps of
    // applying a language, so a language file may lack them: the window gives them here.
    void ShowVersionTexts(const LanguageTable& language);
    // Where the page finds the destinations whose previous versions it counts when shown, and
    // how it writes a size; the window gives both.
    void SetVersionsSizeSources(std::function<std::vector<std::string>()> destinations,
                                std::function<QString(int64_t)> sizeText);
    // Counts the versions on the mirrors' drives in the background; the label follows.
    void CountVersions();
    // The limits of a big deletion live in the program's state, not in the data file's
    // settings: the window hands them over to be shown and taken with the rest.
    void SetDeletionLimits(DeletionLimits& limits);

    // The buttons the window wires itself.
    QPushButton* SkinButton() const { return skinButton_; }
    QPushButton* HelpButton() const { return helpButton_; }
    QPushButton* ThanksButton() const { return thanksButton_; }
    QPushButton* SiteButton() const { return siteButton_; }
    QPushButton* ApplyButton() const { return applyButton_; }
    QPushButton* LanguageFileButton() const { return languageFileButton_; }

    // The settings the check-mark items of the task list's and the folder panes' menus change
    // at once; the page's boxes follow them.
    enum class MenuSetting { IncludeHidden, CopyOnlyFiles, CopyRandomly, NoDelete };
    // A menu item toggled: the setting and the page's box take its state (the caller marks the
    // data modified and brings the other menu items into step).
    void TakeFromMenu(MenuSetting which, bool on);

  signals:
    // A setting changed at once by the page (NoDelete or CopyRandomly): the menus follow.
    void ImmediateSettingChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    QWidget* BuildVersionControls();
    void UpdateDependentControls();
    void ShowVersionsSize();

    Settings& settings_;
    QLabel* languageLabel_ = nullptr;
    QComboBox* languageCombo_ = nullptr;
    QLabel* languageFileLabel_ = nullptr;
    QLineEdit* languageFileEdit_ = nullptr;
    QPushButton* languageFileButton_ = nullptr;
    QCheckBox* useSound_ = nullptr;
    QCheckBox* autoStart_ = nullptr;
    QCheckBox* startInTray_ = nullptr;
    QCheckBox* runAllAtStart_ = nullptr;
    QCheckBox* runTodaysPassed_ = nullptr;
    QCheckBox* closeAfterSync_ = nullptr;
    QCheckBox* showWarnings_ = nullptr;
    QCheckBox* warnIfIdentical_ = nullptr;
    QCheckBox* showPopups_ = nullptr;
    QCheckBox* popupIfIdentical_ = nullptr;
    QLabel* popupSecondsLabel_ = nullptr;
    QSpinBox* popupSeconds_ = nullptr;
    QCheckBox* deletePassedTasks_ = nullptr;
    QCheckBox* noDelete_ = nullptr;
    QCheckBox* useRecycleBin_ = nullptr;
    QLabel* threadingLabel_ = nullptr;
    QRadioButton* mainThread_ = nullptr;
    QRadioButton* multiThreaded_ = nullptr;
    QCheckBox* includeHidden_ = nullptr;
    QCheckBox* keepOwners_ = nullptr;
    QCheckBox* verifyCopies_ = nullptr;
    QCheckBox* copyRandomly_ = nullptr;
    QCheckBox* randomIncludesFolders_ = nullptr;
    QCheckBox* copyOnlyFiles_ = nullptr;
    QCheckBox* limitFileSize_ = nullptr;
    QSpinBox* fileSizeLimit_ = nullptr;
    QLabel* fileSizeLimitUnit_ = nullptr;
    QPushButton* skinButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* thanksButton_ = nullptr;
    QPushButton* siteButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QString fileLanguage_;  // the name of the language file in force, empty for none
    // Previous versions: the fourth way to treat what a run removes, and how long they stay.
    QCheckBox* keepVersions_ = nullptr;
    QLabel* versionDaysLabel_ = nullptr;
    QSpinBox* versionDays_ = nullptr;
    QLabel* versionRunsLabel_ = nullptr;
    QSpinBox* versionRuns_ = nullptr;
    QLabel* freeFloorLabel_ = nullptr;
    QSpinBox* freeFloor_ = nullptr;  // MiB kept free on the mirror's drive; -1 automatic
    QLabel* versionsSize_ = nullptr;
    QString versionsSizeCaption_, versionsCountingText_, versionsNoneText_;
    std::function<std::vector<std::string>()> versionDestinations_;
    std::function<QString(int64_t)> sizeText_;
    bool versionsCounted_ = false;
    std::vector<versions::DriveVersions> versionsOnDrives_;
    VersionsSizeCounter versionsCounter_;
    DeletionLimitsControls* deletionLimitsControls_ = nullptr;
    DeletionLimits* deletionLimits_ = nullptr;
};

}  // namespace twinfold::ui
