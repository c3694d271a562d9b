/*
 * Maps each skin index to a name and, through a shared colour family, to a set of colours, then
 * turns those colours into a Qt palette that ApplySkin installs together with the Fusion style.
 * Many skins share one family, so skins of the same family are drawn alike and differ only in
 * name. AlertColoursOf gives the pop-up's gradient colours for each alert style, apart from the
 * skins. The chooser dialog lists every skin with a small swatch painted from the same colours,
 * and its row number is the skin index.
 */
#include "ui/skins.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <array>

namespace twinfold::ui {

namespace {

// The colour families: every entry in kSkins names one of them, and ColoursOf turns each into one
// SkinColours.
enum Family {
    Blue,
    Luna,
    Green,
    Orange,
    Red,
    Purple,
    Pink,
    Silver,
    Classic,
    Dark,
    DarkBlue,
    DarkGreen
};

struct SkinEntry {
    const char* name;
    Family family;
};

// A skin's index is its position here, so inserting, removing or moving an entry changes which
// skin a stored index selects. The array's size is kSkinCount, and more initialisers than that
// fail to compile.
const std::array<SkinEntry, kSkinCount> kSkins = {{
    {"Air Remix", Blue},
    {"Andromeda", Dark},
    {"Animate", Blue},
    {"Animate Blue", Luna},
    {"Autumn", Orange},
    {"Charm_Ext", Purple},
    {"Chrome", Silver},
    {"Circuit Blue", DarkBlue},
    {"Circuit Yellow", Orange},
    {"Creative", Purple},
    {"Cooller", Blue},
    {"ColorExpert", Silver},
    {"Effective", Blue},
    {"Exclusive", Dark},
    {"ExOS", DarkBlue},
    {"Express", Silver},
    {"FineVector", Blue},
    {"Futurist Green", DarkGreen},
    {"Gel", Blue},
    {"Gradic", Silver},
    {"Impulse", Red},
    {"InnovEx", Blue},
    {"iOS4", Silver},
    {"iTMode", Silver},
    {"Light Blue", Blue},
    {"Light Green", Green},
    {"LightBusiness Blue", Blue},
    {"LightBusiness Green", Green},
    {"LightBusiness Pink", Pink},
    {"LiteMedia Blue", Blue},
    {"LiteMedia Green", Green},
    {"LiteMedia Orange", Orange},
    {"Longhorn", Luna},
    {"MacX", Silver},
    {"Mercury", Silver},
    {"Metal", Silver},
    {"Metal Dark", Dark},
    {"Modern", Blue},
    {"Modix", Dark},
    {"Nextgen Blue", DarkBlue},
    {"Nextgen Green", DarkGreen},
    {"Nextgen Red", Red},
    {"Office 2007 Blue", Luna},
    {"Office 2007 Dark", Dark},
    {"Office 2007 Silver", Silver},
    {"Office 2010 Black", Dark},
    {"Office 2010 Blue", Luna},
    {"Office 2010 Silver", Silver},
    {"Office 2013 Blue", Blue},
    {"Office 2013 Green", Green},
    {"Office 2013 Orange", Orange},
    {"Office 2013 Purple", Purple},
    {"Optima", Blue},
    {"Orange", Orange},
    {"Orion", DarkBlue},
    {"PowerForm Blue", Blue},
    {"PowerForm Green", Green},
    {"PowerForm Orange", Orange},
    {"Progressive", Silver},
    {"Sirius", DarkBlue},
    {"SmartStyle Blue", Blue},
    {"SmartStyle Dark", Dark},
    {"SmartStyle Green", Green},
    {"SmartStyle Silver", Silver},
    {"Smooth Green", Green},
    {"SnowLeopard", Silver},
    {"Top3D", Luna},
    {"TopLevel", Dark},
    {"Triton", DarkBlue},
    {"Ubuntu", Orange},
    {"UltraFX", Dark},
    {"UniOS", Silver},
    {"UniOS2", Blue},
    {"VipZone", Dark},
    {"Windows 98", Classic},
    {"Windows XP", Luna},
    {"Windows Vista", Luna},
    {"Windows 7 Blue", Luna},
    {"Windows 7 Pink", Pink},
    {"Windows 7 Black", Dark},
    {"Windows 8", Blue},
    {"Windows 10", Blue},
    {"Windows 10 Modern", Blue},
    {"Windows 10 Modern Dark", Dark},
    {"Windows 10 Modern Gray", Silver},
    {"XContact", Blue},
    {"XSystem", Dark},
}};

// Light families share a white base, near-black text and a button one step lighter than the
// window. For Blue, the window #f3f3f3 has HSV value 243, and lighter(104) gives 243 * 104 / 100 =
// 252, about #fcfcfc.
SkinColours ColoursOf(Family family) {
    auto light = [](const char* window, const char* accent) {
        return SkinColours{QColor(window), QColor("#ffffff"),           QColor("#1f1f1f"),
                           QColor(accent), QColor(window).lighter(104), false};
    };
    // Dark families take their own base, light text and a button lighter(125) than the window. For
    // Dark, the window's value 0x30 = 48 becomes 48 * 125 / 100 = 60.
    auto dark = [](const char* window, const char* base, const char* accent) {
        return SkinColours{QColor(window),
                           QColor(base),
                           QColor("#e8e8e8"),
                           QColor(accent),
                           QColor(window).lighter(125),
                           true};
    };
    switch (family) {
        case Blue:
            return light("#f3f3f3", "#0078d4");
        case Luna:
            return light("#dfe8f5", "#2b62b0");
        case Green:
            return light("#f1f5f1", "#217346");
        case Orange:
            return light("#f7f3ee", "#d35400");
        case Red:
            return light("#f6f1f1", "#c0392b");
        case Purple:
            return light("#f4f2f7", "#7b4fb8");
        case Pink:
            return light("#f8f1f4", "#c2457e");
        case Silver:
            return light("#e9ebee", "#52637a");
        case Classic:
            // Classic is the one family whose button is exactly the window colour, with no
            // lightening.
            return SkinColours{QColor("#c0c0c0"), QColor("#ffffff"), QColor("#000000"),
                               QColor("#000080"), QColor("#c0c0c0"), false};
        case Dark:
            return dark("#2d2d30", "#1e1e1e", "#3b8eea");
        case DarkBlue:
            return dark("#1f2a3a", "#172030", "#4a9fff");
        case DarkGreen:
            return dark("#1f2b24", "#17211b", "#3fbf74");
    }
    // Reached only when family holds a value outside the enumerators, and gives Blue's colours.
    return light("#f3f3f3", "#0078d4");
}

}  // namespace

// An out-of-range index gives a null QString here, while SkinColoursOf and the chooser fall back
// to kDefaultSkinIndex instead.
QString SkinName(int index) {
    if (index < 0 || index >= kSkinCount) return {};
    return QString::fromUtf8(kSkins[static_cast<size_t>(index)].name);
}

SkinColours SkinColoursOf(int index) {
    if (index < 0 || index >= kSkinCount) index = kDefaultSkinIndex;
    return ColoursOf(kSkins[static_cast<size_t>(index)].family);
}

// Goes through SkinColoursOf, so an out-of-range index gives the default skin's palette. Many
// roles are chosen by the dark flag: AlternateBase is base lighter(115) on dark skins but the
// window colour on light ones, and the bevel roles Light to Dark are derived from the window. The
// setColor calls without a group set every colour group, so the three Disabled calls must come
// last, or these calls would overwrite them.
QPalette SkinPalette(int index) {
    const SkinColours c = SkinColoursOf(index);
    QPalette p;
    const QColor disabledText = c.dark ? QColor("#7a7a7a") : QColor("#9a9a9a");
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.dark ? c.base.lighter(115) : c.window);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.button);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, c.accent);
    p.setColor(QPalette::HighlightedText, QColor("#ffffff"));
    p.setColor(QPalette::Link, c.dark ? c.accent.lighter(130) : c.accent);
    p.setColor(QPalette::ToolTipBase, c.dark ? QColor("#3c3c3c") : QColor("#ffffe8"));
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, disabledText);
    p.setColor(QPalette::Light, c.dark ? c.window.lighter(160) : QColor("#ffffff"));
    p.setColor(QPalette::Midlight, c.dark ? c.window.lighter(140) : c.window.lighter(103));
    p.setColor(QPalette::Mid, c.dark ? c.window.lighter(120) : c.window.darker(130));
    p.setColor(QPalette::Dark, c.dark ? c.window.darker(150) : c.window.darker(160));
    p.setColor(QPalette::Shadow, QColor("#000000"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    return p;
}

bool ApplySkin(int index) {
    if (index < 0 || index >= kSkinCount) return false;
    // A Fusion style is created only when the current style is not already Fusion, so repeated
    // calls keep the same style object. If the factory returns null, the current style stays.
    if (QApplication::style() == nullptr ||
        QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create("Fusion")) QApplication::setStyle(fusion);
    }
    // The palette is set after the style because switching the application style resets the
    // palette to the initial or system colours.
    QApplication::setPalette(SkinPalette(index));
    return true;
}

// Each set lists top, bottom, border, text and caption in the struct's order. Windows8 uses the
// same top and bottom, so its gradient is flat. Terminal and any unlisted value fall through to
// the neutral set after the switch.
AlertColours AlertColoursOf(AlertStyle style) {
    switch (style) {
        case AlertStyle::Office2007Luna:
            return {QColor("#e3efff"), QColor("#afd2ff"), QColor("#6593cf"), QColor("#15428b"),
                    QColor("#15428b")};
        case AlertStyle::Office2010Black:
            return {QColor("#595959"), QColor("#2b2b2b"), QColor("#1a1a1a"), QColor("#f0f0f0"),
                    QColor("#d0d0d0")};
        case AlertStyle::Office2010Silver:
            return {QColor("#f6f7f8"), QColor("#dadde2"), QColor("#a5acb5"), QColor("#1f1f1f"),
                    QColor("#3b3b3b")};
        case AlertStyle::Office2010Blue:
            return {QColor("#edf2fa"), QColor("#c9d9ef"), QColor("#8ba4c6"), QColor("#1e395b"),
                    QColor("#1e395b")};
        case AlertStyle::Office2013White:
            return {QColor("#ffffff"), QColor("#f5f5f5"), QColor("#c6c6c6"), QColor("#262626"),
                    QColor("#444444")};
        case AlertStyle::Windows7:
            return {QColor("#fdfeff"), QColor("#dbe8f7"), QColor("#8aa8cc"), QColor("#1e3287"),
                    QColor("#1e3287")};
        case AlertStyle::Windows8:
            return {QColor("#2b579a"), QColor("#2b579a"), QColor("#1e3f70"), QColor("#ffffff"),
                    QColor("#dce6f4")};
        case AlertStyle::Terminal:
            break;
    }
    return {QColor("#fbfbfb"), QColor("#e6e9ee"), QColor("#9aa3ad"), QColor("#1f1f1f"),
            QColor("#4a4a4a")};
}

namespace {

// Paints a 28 by 18 preview, the same size as the chooser list's icons. It draws a rounded
// window-coloured frame with a darker border, an accent bar above and a base-coloured strip below.
QIcon SwatchIcon(int index) {
    const SkinColours c = SkinColoursOf(index);
    QPixmap pixmap(28, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.window.darker(160), 1));
    painter.setBrush(c.window);
    // The half-pixel offset puts the 1-pixel antialiased pen on pixel centres, so the border stays
    // sharp.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 27, 17), 3, 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c.accent);
    painter.drawRoundedRect(QRectF(4, 4, 20, 4), 1.5, 1.5);
    painter.setBrush(c.base);
    painter.drawRect(QRectF(4, 10, 20, 4));
    return QIcon(pixmap);
}

}  // namespace

// The window flags keep only the title and the close button. Rows are added in index order, from 0
// to kSkinCount - 1, so a row number is the skin index.
SkinChooserDialog::SkinChooserDialog(int current, const QString& title, const ButtonTexts& texts,
                                     QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("SelectSkinDialog1");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName("SkinList2");
    list_->setIconSize(QSize(28, 18));
    list_->setUniformItemSizes(true);
    for (int i = 0; i < kSkinCount; ++i)
        list_->addItem(new QListWidgetItem(SwatchIcon(i), SkinName(i)));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ApplyButtonTexts(buttons, texts);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click accepts with the clicked row already current, so SelectedIndex gives the skin
    // that was double-clicked.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(340, 460);
    Select(current);
}

// Returns -1 when no row is current.
int SkinChooserDialog::SelectedIndex() const {
    return list_->currentRow();
}

// An out-of-range index selects the default skin, and the row is scrolled to the middle of the
// view so it is seen at once.
void SkinChooserDialog::Select(int index) {
    if (index < 0 || index >= kSkinCount) index = kDefaultSkinIndex;
    list_->setCurrentRow(index);
    list_->scrollToItem(list_->currentItem(), QAbstractItemView::PositionAtCenter);
}

}  // namespace twinfold::ui
