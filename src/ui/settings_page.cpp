/*
 * Builds the settings tab inside a scroll area. It holds a language choice with drawn flags and an
 * optional language file, start options, notices, copying options with previous versions and
 * deletion limits, and the look buttons. ShowSettings copies the shared Settings into the
 * controls, and TakeSettings copies them back. Between those calls only the NoDelete and
 * CopyRandomly boxes write Settings on a click, each followed by ImmediateSettingChanged, and
 * TakeFromMenu writes both a setting and its box. UpdateDependentControls enables each dependent
 * control from the box it hangs on; it runs after the relevant toggles and at the end of
 * ShowSettings. Captions arrive through the language steps, ShowVersionTexts and
 * ShowLaterCaptions. The versions' size is counted in the background whenever the page is shown.
 */
#include "ui/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <utility>

#include "common/language_steps.h"
#include "common/language_table.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

namespace {

// The flag pixmaps are this size, and the combo box shows its icons at the same size so they are
// not scaled.
constexpr int kFlagSize = 24;
constexpr int kIndent = 22;  // dependent boxes sit under the box that enables them
// Previous versions: rows a language file may lack, read with the built-in table's fallback.
constexpr int kKeepVersionsRow = 261;
constexpr int kVersionDaysRow = 262;
constexpr int kVersionRunsRow = 263;
constexpr int kVersionsSizeRow = 264;  // then "counting…" and "none"
constexpr int kFreeFloorRow = 268;     // then the text of the automatic floor
// kMiB is 1,048,576 bytes.
constexpr int64_t kMiB = 1024 * 1024;

// The floor in whole MiB for the spin box; -1 for the automatic one.
int FloorInMiB(int64_t bytes) {
    // Any negative byte count maps to −1, the spin box's automatic value.
    if (bytes < 0) return -1;
    // The division rounds to the nearest MiB. For example, 1,572,864 bytes gives (1,572,864 +
    // 524,288) / 1,048,576 = 2, and 1,500,000 bytes gives 1. The cap keeps a huge floor from
    // overflowing the int spin box.
    return static_cast<int>(std::min<int64_t>((bytes + kMiB / 2) / kMiB, INT_MAX));
}

// The flags of the built-in languages, drawn small: Russian, Belarusian, Ukrainian.
QIcon FlagIcon(int languageIndex) {
    QPixmap pixmap(kFlagSize, kFlagSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The flag is 22 × 14 px, with a one-pixel side margin and centred vertically in the 24 px
    // square, since (24 − 14) / 2 = 5.
    const QRect flag(1, 5, kFlagSize - 2, 14);
    // band fills a strip top…top+height of the flag, from `left` pixels in to the flag's right
    // edge.
    auto band = [&](int top, int height, const QColor& colour, int left = 0) {
        painter.fillRect(QRect(flag.left() + left, flag.top() + top, flag.width() - left, height),
                         colour);
    };
    switch (languageIndex) {
        case 0:
            // The three bands' heights, 5 + 4 + 5, cover the flag's 14 rows exactly.
            band(0, 5, QColor("#ffffff"));
            band(5, 4, QColor("#0039a6"));
            band(9, 5, QColor("#d52b1e"));
            break;
        case 1: {
            // The bands are 9 + 5 = 14 rows; the hoist strip drawn next covers their first five
            // columns.
            band(0, 9, QColor("#c8313e"));
            band(9, 5, QColor("#4aa657"));
            // The ornament at the hoist: red diamonds on white.
            painter.fillRect(QRect(flag.left(), flag.top(), 5, flag.height()), Qt::white);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor("#c8313e"));
            // flag.bottom() is 18, so y takes the values 6, 10 and 14, giving three diamonds, each
            // 5 px wide and 4 px tall, down the white strip.
            for (int y = flag.top() + 1; y < flag.bottom(); y += 4) {
                const QPoint diamond[] = {{flag.left() + 2, y},
                                          {flag.left() + 4, y + 2},
                                          {flag.left() + 2, y + 4},
                                          {flag.left(), y + 2}};
                painter.drawPolygon(diamond, 4);
            }
            break;
        }
        default:
            // The two bands are 7 + 7 = 14 rows.
            band(0, 7, QColor("#0057b7"));
            band(7, 7, QColor("#ffd700"));
            break;
    }
    // A faint outline frames the flag. The rectangle is shrunk by one pixel because a pen-drawn
    // rectangle covers one pixel beyond its width and height.
    painter.setPen(QColor(0, 0, 0, 90));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(flag.adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

template <typename Control>
void SetCaption(Control* control, const QString& text) {
    // The accessible name is trimmed, so captions padded with spaces are announced without the
    // padding.
    control->setText(text);
    control->setAccessibleName(text.trimmed());
}

QWidget* Indented(QWidget* control) {
    // The holder has no parent until the caller adds it to a layout, which reparents it into the
    // page.
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(kIndent, 0, 0, 0);
    layout->addWidget(control);
    return holder;
}

}  // namespace

SettingsPage::SettingsPage(Settings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
    setObjectName("TabSheet_Nastr");
    // BuildControls also creates the versions controls, so every control UpdateDependentControls
    // reads already exists when it runs.
    BuildControls();
    UpdateDependentControls();
}

void SettingsPage::BuildControls() {
    auto check = [this](const char* name) {
        auto* box = new QCheckBox(this);
        box->setObjectName(name);
        return box;
    };
    auto button = [this](const char* name, MenuPicture picture) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(MenuIcon(picture));
        b->setMinimumHeight(30);
        return b;
    };

    languageLabel_ = new QLabel(this);
    languageLabel_->setObjectName("Label_lang");
    languageCombo_ = new QComboBox(this);
    languageCombo_->setObjectName("OfficeComboBox_lang");
    languageCombo_->setIconSize(QSize(kFlagSize, kFlagSize));
    // The two leading spaces leave a gap after the flag. The item data 0, 1 and 2 is what
    // ChosenLanguageIndex returns.
    const char* names[] = {"  Русский", "  Беларускi", "  Український"};
    for (int index = 0; index < 3; ++index)
        languageCombo_->addItem(FlagIcon(index), QString::fromUtf8(names[index]), index);
    languageLabel_->setBuddy(languageCombo_);
    // activated fires only on a user's choice. Picking a built-in item while a file language is
    // shown clears the file field, so ChosenLanguageFile then returns an empty string.
    connect(languageCombo_, &QComboBox::activated, this, [this](int item) {
        if (item < kBuiltInLanguageCount && !fileLanguage_.isEmpty()) languageFileEdit_->clear();
    });
    languageFileLabel_ = new QLabel(this);
    languageFileLabel_->setObjectName("LabelS_lang");
    languageFileEdit_ = new QLineEdit(this);
    languageFileEdit_->setObjectName("Edit_lang");
    // The clear button added here gets its screen-reader name from the ClearHistory language step.
    languageFileEdit_->setClearButtonEnabled(true);
    languageFileLabel_->setBuddy(languageFileEdit_);
    languageFileButton_ = new QPushButton(this);
    languageFileButton_->setObjectName("Button_lang");

    useSound_ = check("Check_IspZvuk");
    autoStart_ = check("Check_AutoZagr");
    startInTray_ = check("Check_VTray");
    runAllAtStart_ = check("Check_ZapuskVseZadan");
    runTodaysPassed_ = check("Check_ZapuskSegodZadan");
    closeAfterSync_ = check("Check_ZakrProgPoslSync");
    deletePassedTasks_ = check("Check_UdalProshZadan");
    showWarnings_ = check("Check_PokPreduprOkn");
    warnIfIdentical_ = check("Check_PreduprOknEdintich");
    showPopups_ = check("Check_PokVspOkn");
    popupIfIdentical_ = check("Check_VspOknEdintich");
    popupSecondsLabel_ = new QLabel(this);
    popupSecondsLabel_->setObjectName("Label_VremPokVspOkn");
    popupSeconds_ = new QSpinBox(this);
    popupSeconds_->setObjectName("Spin_VremPokVspOkn");
    // The popup time runs from 1 second to 86,400 seconds, one day.
    popupSeconds_->setRange(1, 86400);
    popupSecondsLabel_->setBuddy(popupSeconds_);
    noDelete_ = check("Check_NeUdal");
    useRecycleBin_ = check("Check_UdalvKorzin");
    includeHidden_ = check("Check_PokCopySkrytiPap");
    keepOwners_ = check("Check_KeepOwners");
    verifyCopies_ = check("Check_VerifyCopies");
    copyOnlyFiles_ = check("Check_CopyOnlyFiles");
    copyRandomly_ = check("Check_CopyRandonFiles");
    randomIncludesFolders_ = check("Check_CopyRandonFilesPap");
    limitFileSize_ = check("Check_NoCopyZamen");
    fileSizeLimit_ = new QSpinBox(this);
    fileSizeLimit_->setObjectName("Spin_NoCopyZamenI");
    // The size limit runs from 1 to 1,048,576, counted in the unit its label shows.
    fileSizeLimit_->setRange(1, 1048576);
    fileSizeLimitUnit_ = new QLabel(this);
    fileSizeLimitUnit_->setObjectName("Label_NoCopyZamenMb");
    threadingLabel_ = new QLabel(this);
    threadingLabel_->setObjectName("Label_VibPotokCopyAllFile");
    mainThread_ = new QRadioButton(this);
    mainThread_->setObjectName("Radio_VibPotokCopyAllFile1");
    multiThreaded_ = new QRadioButton(this);
    multiThreaded_->setObjectName("Radio_VibPotokCopyAllFile2");

    skinButton_ = button("Button_Skin", MenuPicture::Skin);
    helpButton_ = button("Button_Instrukc", MenuPicture::Help);
    thanksButton_ = button("Button_PoblagRazrab", MenuPicture::Web);
    siteButton_ = button("Button_SaytRazrab", MenuPicture::Web);
    applyButton_ = new QPushButton(this);
    applyButton_->setObjectName("Button_PrimNastr");
    applyButton_->setMinimumHeight(30);
    applyButton_->setDefault(true);

    // Only the enabling of dependent controls follows a click at once...
    for (QCheckBox* box : {showWarnings_, showPopups_, runAllAtStart_, limitFileSize_})
        connect(box, &QCheckBox::toggled, this, [this] { UpdateDependentControls(); });
    // ...and two settings, in force at once but saved only with the others.
    connect(noDelete_, &QCheckBox::clicked, this, [this](bool on) {
        // clicked fires only on a user's click, so ShowSettings and TakeFromMenu change the box
        // without writing Settings or emitting the signal.
        settings_.NoDelete = on;
        emit ImmediateSettingChanged();
    });
    // copyRandomly_ has both kinds of connection: toggled for enabling its dependent box, clicked
    // for the setting in force at once.
    connect(copyRandomly_, &QCheckBox::toggled, this, [this] { UpdateDependentControls(); });
    connect(copyRandomly_, &QCheckBox::clicked, this, [this](bool on) {
        settings_.CopyRandomly = on;
        emit ImmediateSettingChanged();
    });

    // Layout: the language and the program on the left, notices and copying on the right.
    auto group = [this](const char* name) {
        auto* box = new QGroupBox(this);
        box->setObjectName(name);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(12, 8, 12, 10);
        layout->setSpacing(3);
        // The group box and its layout are returned together, so each caller unpacks them with a
        // structured binding.
        return std::pair{box, layout};
    };
    auto [languageBox, languageLayout] = group("GroupBox_Lang");
    auto* languageGrid = new QGridLayout;
    languageGrid->setHorizontalSpacing(8);
    languageGrid->addWidget(languageLabel_, 0, 0);
    languageGrid->addWidget(languageCombo_, 0, 1, 1, 2);
    languageGrid->addWidget(languageFileLabel_, 1, 0);
    languageGrid->addWidget(languageFileEdit_, 1, 1);
    languageGrid->addWidget(languageFileButton_, 1, 2);
    languageGrid->setColumnStretch(1, 1);
    languageLayout->addLayout(languageGrid);

    auto [programBox, programLayout] = group("GroupBox_Program");
    // These four boxes sit flush left; the two boxes that depend on runAllAtStart_ follow indented
    // under it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{useSound_, autoStart_, startInTray_, runAllAtStart_})
        programLayout->addWidget(w);
    programLayout->addWidget(Indented(runTodaysPassed_));
    programLayout->addWidget(Indented(closeAfterSync_));
    programLayout->addWidget(deletePassedTasks_);

    auto [noticesBox, noticesLayout] = group("GroupBox_Notices");
    noticesLayout->addWidget(showWarnings_);
    noticesLayout->addWidget(Indented(warnIfIdentical_));
    noticesLayout->addWidget(showPopups_);
    noticesLayout->addWidget(Indented(popupIfIdentical_));
    auto* secondsRow = new QHBoxLayout;
    secondsRow->setContentsMargins(kIndent, 0, 0, 0);
    secondsRow->addWidget(popupSecondsLabel_);
    secondsRow->addWidget(popupSeconds_);
    secondsRow->addStretch(1);
    noticesLayout->addLayout(secondsRow);

    auto [copyingBox, copyingLayout] = group("GroupBox_Copying");
    for (QWidget* w : std::initializer_list<QWidget*>{noDelete_, useRecycleBin_, includeHidden_,
                                                      copyOnlyFiles_, copyRandomly_})
        copyingLayout->addWidget(w);
    copyingLayout->addWidget(Indented(randomIncludesFolders_));
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(limitFileSize_);
    limitRow->addWidget(fileSizeLimit_);
    limitRow->addWidget(fileSizeLimitUnit_);
    limitRow->addStretch(1);
    copyingLayout->addLayout(limitRow);
    auto* threadRow = new QHBoxLayout;
    threadRow->addWidget(threadingLabel_);
    threadRow->addWidget(mainThread_);
    threadRow->addWidget(multiThreaded_);
    threadRow->addStretch(1);
    copyingLayout->addLayout(threadRow);
    copyingLayout->addWidget(keepOwners_);
    copyingLayout->addWidget(verifyCopies_);
    copyingLayout->addWidget(BuildVersionControls());
    // The deletion-limits controls are built empty; SetDeletionLimits and ShowLaterCaptions fill
    // them later.
    deletionLimitsControls_ = new DeletionLimitsControls(this);
    copyingLayout->addWidget(deletionLimitsControls_);

    auto [lookBox, lookLayout] = group("GroupBox_Oformlenie");
    auto* lookGrid = new QGridLayout;
    lookGrid->setHorizontalSpacing(8);
    lookGrid->setVerticalSpacing(4);
    // One under the other: side by side they would widen the page past the window.
    lookGrid->addWidget(skinButton_, 0, 0);
    lookGrid->addWidget(helpButton_, 1, 0);
    lookGrid->addWidget(thanksButton_, 2, 0);
    lookGrid->addWidget(siteButton_, 3, 0);
    lookGrid->setColumnStretch(1, 1);
    lookLayout->addLayout(lookGrid);

    // Two columns of the shorter groups, the copying options below them across the page.
    auto* content = new QWidget;
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(12, 10, 12, 10);
    page->setSpacing(10);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    left->addWidget(languageBox);
    left->addWidget(programBox);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    right->addWidget(noticesBox);
    right->addWidget(lookBox);
    right->addStretch(1);
    // Equal stretch gives the two columns half the width each.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    page->addLayout(columns);
    page->addWidget(copyingBox);
    auto* applyRow = new QHBoxLayout;
    applyRow->addStretch(1);
    applyRow->addWidget(applyButton_);
    page->addLayout(applyRow);
    page->addStretch(1);

    // The scroll area lets a small window reach every group; the page content resizes with the
    // area.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void SettingsPage::UpdateDependentControls() {
    // Each dependent control follows only the box it hangs on. Its own checked state is kept while
    // it is disabled.
    warnIfIdentical_->setEnabled(showWarnings_->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{popupIfIdentical_, popupSecondsLabel_, popupSeconds_})
        w->setEnabled(showPopups_->isChecked());
    runTodaysPassed_->setEnabled(runAllAtStart_->isChecked());
    closeAfterSync_->setEnabled(runAllAtStart_->isChecked());
    fileSizeLimit_->setEnabled(limitFileSize_->isChecked());
    fileSizeLimitUnit_->setEnabled(limitFileSize_->isChecked());
    randomIncludesFolders_->setEnabled(copyRandomly_->isChecked());
    // Versions take what the Trash would: the two do not go together.
    const bool versions = keepVersions_->isChecked();
    // A disabled recycle-bin box keeps its check, and TakeSettings still stores that value.
    useRecycleBin_->setEnabled(!versions);
    for (QWidget* w :
         std::initializer_list<QWidget*>{versionDaysLabel_, versionDays_, versionRunsLabel_,
                                         versionRuns_, freeFloorLabel_, freeFloor_})
        w->setEnabled(versions);
}

QWidget* SettingsPage::BuildVersionControls() {
    keepVersions_ = new QCheckBox(this);
    keepVersions_->setObjectName("Check_Versions");
    versionDaysLabel_ = new QLabel(this);
    versionDaysLabel_->setObjectName("Label_VersionDays");
    versionDays_ = new QSpinBox(this);
    versionDays_->setObjectName("Spin_VersionDays");
    // The days and runs bounds come from VersionSettings. The spin boxes clamp shown values to
    // them.
    versionDays_->setRange(0, VersionSettings::kMostDays);
    versionDaysLabel_->setBuddy(versionDays_);
    versionRunsLabel_ = new QLabel(this);
    versionRunsLabel_->setObjectName("Label_VersionRuns");
    versionRuns_ = new QSpinBox(this);
    versionRuns_->setObjectName("Spin_VersionRuns");
    versionRuns_->setRange(0, VersionSettings::kMostRuns);
    versionRunsLabel_->setBuddy(versionRuns_);
    freeFloorLabel_ = new QLabel(this);
    freeFloorLabel_->setObjectName("Label_VersionsFreeFloor");
    freeFloor_ = new QSpinBox(this);
    freeFloor_->setObjectName("Spin_VersionsFreeFloor");
    // The lowest value stands for the automatic floor, 0 for none.
    freeFloor_->setRange(-1, INT_MAX);
    freeFloorLabel_->setBuddy(freeFloor_);
    versionsSize_ = new QLabel(this);
    versionsSize_->setObjectName("Label_VersionsSize");
    versionsSize_->setWordWrap(true);
    // The size text can be selected and copied but not edited.
    versionsSize_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The versions box is wired here because it is created here, after the other dependent boxes
    // were connected.
    connect(keepVersions_, &QCheckBox::toggled, this, [this] { UpdateDependentControls(); });

    auto* holder = new QWidget(this);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(keepVersions_);
    auto* rules = new QHBoxLayout;
    rules->setContentsMargins(kIndent, 0, 0, 0);
    rules->addWidget(versionDaysLabel_);
    rules->addWidget(versionDays_);
    rules->addSpacing(12);
    rules->addWidget(versionRunsLabel_);
    rules->addWidget(versionRuns_);
    rules->addStretch(1);
    layout->addLayout(rules);
    auto* floor = new QHBoxLayout;
    floor->setContentsMargins(kIndent, 0, 0, 0);
    floor->addWidget(freeFloorLabel_);
    floor->addWidget(freeFloor_);
    floor->addStretch(1);
    layout->addLayout(floor);
    // The size line sits indented under the versions rules; ShowVersionsSize fills it.
    layout->addWidget(Indented(versionsSize_));
    return holder;
}

void SettingsPage::ShowVersionTexts(const LanguageTable& language) {
    auto text = [&language](int row) { return QString::fromStdString(language.LangText(row)); };
    SetCaption(keepVersions_, text(kKeepVersionsRow));
    SetCaption(versionDaysLabel_, text(kVersionDaysRow));
    // The spin boxes take the label's text after SetCaption, so a screen reader names each box
    // with its label.
    versionDays_->setAccessibleName(versionDaysLabel_->text());
    SetCaption(versionRunsLabel_, text(kVersionRunsRow));
    versionRuns_->setAccessibleName(versionRunsLabel_->text());
    SetCaption(freeFloorLabel_, text(kFreeFloorRow));
    freeFloor_->setAccessibleName(freeFloorLabel_->text());
    // The special value text replaces the number whenever the box is at its minimum, −1, which is
    // the automatic floor.
    freeFloor_->setSpecialValueText(text(kFreeFloorRow + 1));
    freeFloor_->updateGeometry();  // the box widens to its new words
    // The next three rows in a row are the caption, the counting text and the none text. They are
    // kept for ShowVersionsSize, which also runs when a count finishes.
    versionsSizeCaption_ = text(kVersionsSizeRow);
    versionsCountingText_ = text(kVersionsSizeRow + 1);
    versionsNoneText_ = text(kVersionsSizeRow + 2);
    // Redraws the size line at once in the new language, whatever state the count is in.
    ShowVersionsSize();
}

void SettingsPage::SetVersionsSizeSources(std::function<std::vector<std::string>()> destinations,
                                          std::function<QString(int64_t)> sizeText) {
    versionDestinations_ = std::move(destinations);
    sizeText_ = std::move(sizeText);
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    CountVersions();
}

void SettingsPage::CountVersions() {
    // Nothing happens until sources are set. A count still running is not restarted, so showing
    // the page again and again does not pile up counts.
    if (!versionDestinations_ || versionsCounter_.Counting()) return;
    // The counting text shows until the callback brings results.
    versionsCounted_ = false;
    ShowVersionsSize();
    // The destinations are read now. The callback stores the per-drive totals and redraws the
    // line.
    versionsCounter_.Start(versionDestinations_(), this,
                           [this](const std::vector<versions::DriveVersions>& drives) {
                               versionsOnDrives_ = drives;
                               versionsCounted_ = true;
                               ShowVersionsSize();
                           });
}

void SettingsPage::ShowVersionsSize() {
    QString text;
    // With two drives "A" of 10 bytes and "B" of 20 bytes and no sizeText, the line reads "A  10;
    // B  20" after the caption. With no drives it reads the none text.
    if (!versionsCounted_) {
        text = versionsCountingText_;
    } else if (versionsOnDrives_.empty()) {
        text = versionsNoneText_;
    } else {
        for (const versions::DriveVersions& drive : versionsOnDrives_) {
            if (!text.isEmpty()) text += ";  ";
            text += Q(drive.drive) + "  " +
                    (sizeText_ ? sizeText_(drive.bytes) : QString::number(drive.bytes));
        }
    }
    // The caption and the value are joined by two spaces; the accessible name gets the same text,
    // trimmed.
    SetCaption(versionsSize_, versionsSizeCaption_ + "  " + text);
}

void SettingsPage::ShowSettings() {
    const Settings& s = settings_;
    // The built-in index is looked up by item data; an index with no item leaves the current
    // choice as it is.
    const int item = languageCombo_->findData(int(s.LanguageIndex));
    if (item >= 0) languageCombo_->setCurrentIndex(item);
    // A file language shown in the box wins over the built-in item chosen just above.
    if (!fileLanguage_.isEmpty()) languageCombo_->setCurrentIndex(kBuiltInLanguageCount);
    languageFileEdit_->setText(Q(s.LanguageFile));
    useSound_->setChecked(s.UseSound);
    autoStart_->setChecked(s.AutoStart);
    startInTray_->setChecked(s.StartInTray);
    runAllAtStart_->setChecked(s.RunAllAtStart);
    runTodaysPassed_->setChecked(s.RunTodaysPassed);
    closeAfterSync_->setChecked(s.CloseAfterSync);
    showWarnings_->setChecked(s.ShowWarnings);
    warnIfIdentical_->setChecked(s.WarnIfIdentical);
    showPopups_->setChecked(s.ShowPopups);
    popupIfIdentical_->setChecked(s.PopupIfIdentical);
    popupSeconds_->setValue(s.PopupSeconds);
    deletePassedTasks_->setChecked(s.DeletePassedTasks);
    noDelete_->setChecked(s.NoDelete);
    useRecycleBin_->setChecked(s.UseRecycleBin);
    keepVersions_->setChecked(s.Versions.enabled);
    versionDays_->setValue(s.Versions.keepDays);
    versionRuns_->setValue(s.Versions.keepRuns);
    // A negative floor shows as −1, that is the automatic text; other floors show rounded to whole
    // MiB.
    freeFloor_->setValue(FloorInMiB(s.Versions.freeFloorBytes));
    mainThread_->setChecked(s.MainThreadCopy);
    // Both radio buttons are set, so the pair shows the stored choice whatever was checked before.
    multiThreaded_->setChecked(!s.MainThreadCopy);
    includeHidden_->setChecked(s.IncludeHidden);
    keepOwners_->setChecked(s.KeepOwners);
    verifyCopies_->setChecked(s.VerifyCopies);
    copyRandomly_->setChecked(s.CopyRandomly);
    randomIncludesFolders_->setChecked(s.RandomIncludesFolders);
    copyOnlyFiles_->setChecked(s.CopyOnlyFiles);
    limitFileSize_->setChecked(s.LimitFileSize);
    fileSizeLimit_->setValue(s.FileSizeLimitMb);
    // The deletion limits are shown only once SetDeletionLimits has supplied them.
    if (deletionLimits_) deletionLimitsControls_->Show(*deletionLimits_);
    // setChecked emits toggled only on a change, so this final call also covers boxes whose state
    // stayed the same.
    UpdateDependentControls();
}

uint8_t SettingsPage::ChosenLanguageIndex() const {
    // For the file item this is the built-in index behind it, which ShowFileLanguage stored as the
    // item's data.
    return static_cast<uint8_t>(languageCombo_->currentData().toInt());
}

std::string SettingsPage::ChosenLanguageFile() const {
    return languageFileEdit_->text().toStdString();
}

void SettingsPage::ShowLanguageFile(const std::string& file) {
    languageFileEdit_->setText(Q(file));
}

void SettingsPage::ShowFileLanguage(const QString& name) {
    // The name is trimmed. An empty or blank name removes the file item and returns to the
    // built-in choice from Settings.
    fileLanguage_ = name.trimmed();
    const int fileItem = kBuiltInLanguageCount;
    if (fileLanguage_.isEmpty()) {
        // The file item is removed only if it exists, so repeated empty calls do nothing.
        if (languageCombo_->count() > fileItem) languageCombo_->removeItem(fileItem);
        const int item = languageCombo_->findData(int(settings_.LanguageIndex));
        if (item >= 0) languageCombo_->setCurrentIndex(item);
        return;
    }
    // The file item is added once, after the built-in items; later calls only rename it.
    if (languageCombo_->count() == fileItem) languageCombo_->addItem(QString());
    languageCombo_->setItemText(fileItem, "  " + fileLanguage_);
    // The file's item stands for the built-in language behind it, which the box reports.
    languageCombo_->setItemData(fileItem, int(settings_.LanguageIndex));
    languageCombo_->setCurrentIndex(fileItem);
}

void SettingsPage::ShowLaterCaptions(const LanguageTable& language) {
    SetCaption(keepOwners_, Q(language.LangText(kKeepOwnersRow)));
    SetCaption(verifyCopies_, Q(language.LangText(kVerifyCopiesRow)));
    deletionLimitsControls_->ShowCaptions(language);
}

void SettingsPage::SetDeletionLimits(DeletionLimits& limits) {
    deletionLimits_ = &limits;
    // The pointer is kept so that ShowSettings and TakeSettings later read and write the same
    // limits.
    deletionLimitsControls_->Show(limits);
}

void SettingsPage::TakeSettings() const {
    Settings& s = settings_;
    s.UseSound = useSound_->isChecked();
    s.AutoStart = autoStart_->isChecked();
    s.StartInTray = startInTray_->isChecked();
    s.RunAllAtStart = runAllAtStart_->isChecked();
    s.RunTodaysPassed = runTodaysPassed_->isChecked();
    s.CloseAfterSync = closeAfterSync_->isChecked();
    s.ShowWarnings = showWarnings_->isChecked();
    s.WarnIfIdentical = warnIfIdentical_->isChecked();
    s.ShowPopups = showPopups_->isChecked();
    s.PopupIfIdentical = popupIfIdentical_->isChecked();
    s.PopupSeconds = popupSeconds_->value();
    s.DeletePassedTasks = deletePassedTasks_->isChecked();
    s.NoDelete = noDelete_->isChecked();
    s.UseRecycleBin = useRecycleBin_->isChecked();
    s.Versions.enabled = keepVersions_->isChecked();
    s.Versions.keepDays = versionDays_->value();
    s.Versions.keepRuns = versionRuns_->value();
    // A floor set in bytes elsewhere stays exact unless the box was changed.
    if (freeFloor_->value() != FloorInMiB(s.Versions.freeFloorBytes))
        s.Versions.freeFloorBytes = freeFloor_->value() < 0 ? -1 : freeFloor_->value() * kMiB;
    // With the floor rule above, a floor of 1,500,000 bytes shows as 1 and stays exact if left
    // alone. Typing 2 stores 2,097,152, and −1 stores −1.
    s.MainThreadCopy = mainThread_->isChecked();
    s.IncludeHidden = includeHidden_->isChecked();
    s.KeepOwners = keepOwners_->isChecked();
    s.VerifyCopies = verifyCopies_->isChecked();
    s.CopyRandomly = copyRandomly_->isChecked();
    s.RandomIncludesFolders = randomIncludesFolders_->isChecked();
    s.CopyOnlyFiles = copyOnlyFiles_->isChecked();
    s.LimitFileSize = limitFileSize_->isChecked();
    s.FileSizeLimitMb = fileSizeLimit_->value();
    // The deletion limits are written only once SetDeletionLimits has given them.
    if (deletionLimits_) deletionLimitsControls_->Take(*deletionLimits_);
}

void SettingsPage::TakeFromMenu(MenuSetting which, bool on) {
    // setChecked does not emit clicked, so a menu change writes Settings here without raising
    // ImmediateSettingChanged; the caller handles the menu side.
    switch (which) {
        case MenuSetting::IncludeHidden:
            settings_.IncludeHidden = on;
            includeHidden_->setChecked(on);
            break;
        case MenuSetting::CopyOnlyFiles:
            settings_.CopyOnlyFiles = on;
            copyOnlyFiles_->setChecked(on);
            break;
        case MenuSetting::CopyRandomly:
            settings_.CopyRandomly = on;
            copyRandomly_->setChecked(on);  // enables "Включая папки" through its toggle
            break;
        case MenuSetting::NoDelete:
            settings_.NoDelete = on;
            noDelete_->setChecked(on);
            break;
    }
}

void SettingsPage::AddLanguageTargets(std::vector<LanguageTarget>& targets) {
    // Each step is registered with a callback that receives the step's translated text.
    auto put = [&](LanguageStep step, std::function<void(const QString&)> caption) {
        AddCaption(targets, step, std::move(caption));
    };
    // A generic lambda, so one helper serves check boxes, labels, radio buttons and push buttons
    // alike.
    auto on = [](auto* control) {
        return [control](const QString& text) { SetCaption(control, text); };
    };
    put(LanguageStep::CopyOnlyFiles, on(copyOnlyFiles_));
    put(LanguageStep::CopyRandomly, on(copyRandomly_));
    put(LanguageStep::Apply,
        [this](const QString& text) { SetCaption(applyButton_, "  " + text); });
    put(LanguageStep::LanguageLabel, [this](const QString& text) {
        // " / Language" is appended in every language, so the label can always be read in English.
        SetCaption(languageLabel_, text + " / Language");
        languageCombo_->setAccessibleName(languageLabel_->text());
    });
    put(LanguageStep::LanguageFileLabel, [this](const QString& text) {
        SetCaption(languageFileLabel_, text);
        languageFileEdit_->setAccessibleName(text);
    });
    put(LanguageStep::LanguageFileButton, on(languageFileButton_));
    put(LanguageStep::UseSound, on(useSound_));
    put(LanguageStep::AutoStart, on(autoStart_));
    put(LanguageStep::StartInTray, on(startInTray_));
    put(LanguageStep::RunAllAtStart, on(runAllAtStart_));
    put(LanguageStep::RunTodaysPassed, on(runTodaysPassed_));
    put(LanguageStep::CloseAfterSync, on(closeAfterSync_));
    // The two "if identical" boxes read alike; a screen reader also says which box they belong to.
    auto nameIdenticalBoxes = [this] {
        // Each box is named by its owner's text plus its own, so the two boxes are told apart. All
        // three steps that change these texts call this again, in whatever order they arrive.
        for (auto [box, owner] : {std::pair{warnIfIdentical_, showWarnings_},
                                  std::pair{popupIfIdentical_, showPopups_}})
            box->setAccessibleName(owner->text().trimmed() + ": " + box->text().trimmed());
    };
    put(LanguageStep::ShowWarnings, [this, nameIdenticalBoxes](const QString& text) {
        SetCaption(showWarnings_, text);
        nameIdenticalBoxes();
    });
    put(LanguageStep::IfIdentical, [this, nameIdenticalBoxes](const QString& text) {
        // A plain setText here, because nameIdenticalBoxes sets the accessible names right after.
        warnIfIdentical_->setText(text);
        popupIfIdentical_->setText(text);
        nameIdenticalBoxes();
    });
    put(LanguageStep::ShowPopups, [this, nameIdenticalBoxes](const QString& text) {
        SetCaption(showPopups_, text);
        nameIdenticalBoxes();
    });
    put(LanguageStep::PopupSeconds, [this](const QString& text) {
        SetCaption(popupSecondsLabel_, text);
        popupSeconds_->setAccessibleName(text);
    });
    put(LanguageStep::DeletePassedTasks, on(deletePassedTasks_));
    put(LanguageStep::RandomIncludesFolders, on(randomIncludesFolders_));
    put(LanguageStep::NoDeleteBox, on(noDelete_));
    put(LanguageStep::UseRecycleBin, on(useRecycleBin_));
    put(LanguageStep::Threading, on(threadingLabel_));
    put(LanguageStep::MainThread, on(mainThread_));
    put(LanguageStep::MultiThreaded, on(multiThreaded_));
    put(LanguageStep::IncludeHiddenBox, on(includeHidden_));
    put(LanguageStep::LimitFileSize, [this](const QString& text) {
        SetCaption(limitFileSize_, text);
        fileSizeLimit_->setAccessibleName(text);
    });
    put(LanguageStep::FileSizeUnit, on(fileSizeLimitUnit_));
    // The field's clear button is a picture only; a screen reader says what it does, in the
    // word of the history's "Очистить".
    put(LanguageStep::ClearHistory, [this](const QString& text) {
        // Every tool button inside the field gets the name, which covers the clear button that
        // setClearButtonEnabled added.
        for (QToolButton* button : languageFileEdit_->findChildren<QToolButton*>())
            button->setAccessibleName(text);
    });
}

}  // namespace twinfold::ui
