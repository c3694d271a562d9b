/*
 * Builds a scrolling page with a bold heading and one word-wrapped rich-text card for each
 * language-table row from kRowFirstProgram to kRowLastProgram. A click on a card's link calls
 * openProgram with that card's number, counted from 1. The cards start empty. SetDescription fills
 * one card from a "name — rest" text, and AddLanguageTargets registers two language steps that
 * pass their texts to SetDescription.
 */
#include "ui/programs_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace twinfold::ui {

namespace {

// Rows of the language table with the programs' descriptions.
constexpr int kRowFirstProgram = 3;
// Both bounds are inclusive, so the loop makes 13 − 3 + 1 = 11 cards.
constexpr int kRowLastProgram = 13;

}  // namespace

ProgramsPage::ProgramsPage(std::function<void(int)> openProgram, std::function<QString()> linkText,
                           QWidget* parent)
    : QWidget(parent), linkText_(std::move(linkText)) {
    setObjectName("TabSheet_NNP");
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(18, 14, 18, 14);
    list->setSpacing(8);
    heading_ = new QLabel(content);
    QFont heading = heading_->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.3);
    heading_->setFont(heading);
    list->addWidget(heading_);
    for (int row = kRowFirstProgram; row <= kRowLastProgram; ++row) {
        auto* card = new QLabel(content);
        // Row 3 gives card 1 and row 13 gives card 11. The number is captured by value, so each
        // card's link reports its own number.
        const int number = row - kRowFirstProgram + 1;
        card->setObjectName(QString("Label_Program%1").arg(number));
        card->setTextFormat(Qt::RichText);
        card->setWordWrap(true);
        card->setFrameShape(QFrame::StyledPanel);
        card->setAutoFillBackground(true);
        card->setBackgroundRole(QPalette::Base);
        card->setContentsMargins(10, 6, 10, 6);
        // Any link in the card fires this. The href "#" is never followed, and a null openProgram
        // makes the click do nothing.
        connect(card, &QLabel::linkActivated, this, [openProgram, number] {
            if (openProgram) openProgram(number);
        });
        cards_.push_back(card);
        list->addWidget(card);
    }
    list->addStretch(1);
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void ProgramsPage::SetHeading(const QString& text) {
    heading_->setText(text);
}

void ProgramsPage::SetDescription(size_t index, const QString& description) {
    // An index past the last card is dropped, so a language step that brings more texts than there
    // are cards never writes out of range.
    if (index >= cards_.size()) return;
    // dash > 0 means a dash at the very start, or no dash at all, leaves the whole text as the
    // name with an empty rest. mid(dash + 3) skips the three characters of space, dash and space.
    const int dash = description.indexOf(QString::fromUtf8(" — "));
    const QString name = dash > 0 ? description.left(dash) : description;
    const QString rest = dash > 0 ? description.mid(dash + 3) : QString();
    // The link caption is read on every call, so refilling the cards after a language change picks
    // up the current caption.
    const QString link = linkText_ ? linkText_() : QString();
    // All three parts are HTML-escaped before going into rich text, so a "<" or "&" in a
    // description shows literally.
    cards_[index]->setText(
        QString("<b>%1</b><br>%2 &nbsp;<a href=\"#\">%3</a>")
            .arg(name.toHtmlEscaped(), rest.toHtmlEscaped(), link.toHtmlEscaped()));
}

void ProgramsPage::AddLanguageTargets(std::vector<LanguageTarget>& targets, LanguageStep firstStep,
                                      LanguageStep otherStep) {
    // cards(first) makes a handler that writes texts[i] into card first + i. For example, cards(1)
    // given three texts fills cards 1, 2 and 3.
    auto cards = [this](size_t first) {
        return [this, first](const std::vector<std::string>& texts) {
            for (size_t i = 0; i < texts.size(); ++i)
                SetDescription(first + i, QString::fromStdString(texts[i]));
        };
    };
    // The first step fills card 0 only if it brings one text; the other step starts at card 1, so
    // the two never overlap when the first brings one text.
    AddTarget(targets, firstStep, cards(0));
    AddTarget(targets, otherStep, cards(1));
}

}  // namespace twinfold::ui
