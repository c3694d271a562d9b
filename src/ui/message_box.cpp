/*
 * Builds and shows the program's message boxes. DialogBoxPresenter::Show builds a MessageBoxDialog
 * from a BoxRequest and the captions it holds, runs it modally and returns the answer that the
 * clicked button stored. Closing the box without a button keeps the answer the constructor preset
 * from the button set. ButtonTextsFor gives captions for a built-in language table and empty ones
 * otherwise; an empty caption leaves the toolkit's text in place, both in the dialog and in
 * ApplyButtonTexts. PaddedBoxText adds the padding that the dialog's label trims again.
 */
#include "ui/message_box.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/pictures.h"

namespace twinfold::ui {

ButtonTexts ButtonTextsFor(bool builtInTable) {
    // Without a built-in table all four captions stay empty, and every button keeps the toolkit's
    // caption.
    if (!builtInTable) return {};
    return ButtonTexts{QString::fromUtf8("&Да"), QString::fromUtf8("&Нет"), "OK",
                       QString::fromUtf8("Отмена")};
}

void ApplyButtonTexts(QDialogButtonBox* buttons, const ButtonTexts& texts) {
    const std::pair<QDialogButtonBox::StandardButton, QString> captions[] = {
        {QDialogButtonBox::Yes, texts.yes},
        {QDialogButtonBox::No, texts.no},
        {QDialogButtonBox::Ok, texts.ok},
        {QDialogButtonBox::Cancel, texts.cancel},
    };
    for (const auto& [which, caption] : captions) {
        QPushButton* button = buttons->button(which);
        // A box holds only the buttons it was built with; standard buttons it lacks are skipped.
        if (button == nullptr) continue;
        if (!caption.isEmpty()) button->setText(caption);
        // The icon is removed even when the caption is empty and the toolkit's text stays.
        button->setIcon(QIcon());
    }
}

QString PaddedBoxText(const QString& text) {
    const QString pad(15, QLatin1Char(' '));
    // Example: "Done" becomes 15 spaces, "Done", 15 spaces, 34 characters in all.
    return pad + text + pad;
}

MessageBoxDialog::MessageBoxDialog(const BoxRequest& request, const ButtonTexts& texts,
                                   QWidget* parent)
    : QDialog(parent),
      answer_(request.buttons == BoxButtons::Ok      ? BoxAnswer::Ok
              : request.buttons == BoxButtons::YesNo ? BoxAnswer::No
                                                     : BoxAnswer::Cancel) {
    setObjectName("MessageBox");
    setWindowTitle(request.caption);
    setModal(true);
    // CustomizeWindowHint limits the frame to the hints listed: a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* picture = new QLabel(this);
    picture->setObjectName("BoxPicture");
    picture->setPixmap(BoxPicturePixmap(request.picture));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    // The padding keeps short texts from making a cramped box, as the program always did;
    // the label trims what would only push the text off the centre.
    auto* text = new QLabel(request.text.trimmed(), this);
    text->setObjectName("BoxText");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Lines as wide as a fair part of the screen stay whole (paths broken at a slash are hard
    // to read); only longer ones wrap.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int widest =
        std::max(560, screen != nullptr ? screen->availableGeometry().width() * 5 / 8 : 0);
    int natural = 0;
    for (const QString& line : text->text().split(QLatin1Char('\n')))
        natural = std::max(natural, text->fontMetrics().horizontalAdvance(line) + 4);
    text->setMinimumWidth(std::clamp(natural, 280, widest));
    text->setMaximumWidth(widest);
    text->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);

    auto* body = new QHBoxLayout;
    body->setSpacing(18);
    body->addWidget(picture);
    body->addWidget(text, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto add = [&](QDialogButtonBox::StandardButton which, const QString& caption,
                   BoxAnswer answer) {
        QPushButton* button = buttons->addButton(which);
        if (!caption.isEmpty()) button->setText(caption);
        button->setIcon(QIcon());
        button->setMinimumWidth(88);
        connect(button, &QPushButton::clicked, this, [this, answer] {
            answer_ = answer;
            accept();
        });
        return button;
    };
    // Only YesNo honours custom captions and defaultNo; YesNoCancel always makes Yes the default.
    switch (request.buttons) {
        case BoxButtons::Ok:
            add(QDialogButtonBox::Ok, texts.ok, BoxAnswer::Ok)->setDefault(true);
            break;
        case BoxButtons::YesNo: {
            QPushButton* yes =
                add(QDialogButtonBox::Yes,
                    request.yesCaption.isEmpty() ? texts.yes : request.yesCaption, BoxAnswer::Yes);
            QPushButton* no =
                add(QDialogButtonBox::No,
                    request.noCaption.isEmpty() ? texts.no : request.noCaption, BoxAnswer::No);
            (request.defaultNo ? no : yes)->setDefault(true);
            (request.defaultNo ? no : yes)->setFocus();
            break;
        }
        case BoxButtons::YesNoCancel:
            add(QDialogButtonBox::Yes, texts.yes, BoxAnswer::Yes)->setDefault(true);
            add(QDialogButtonBox::No, texts.no, BoxAnswer::No);
            add(QDialogButtonBox::Cancel, texts.cancel, BoxAnswer::Cancel);
            break;
    }
    const std::pair<QString, BoxAnswer> extras[] = {
        {request.extraButton, BoxAnswer::Extra},
        {request.secondExtraButton, BoxAnswer::SecondExtra}};
    for (const auto& [caption, answer] : extras) {
        if (caption.isEmpty()) continue;
        // Extra buttons go in the action role, after the standard ones; their object names let
        // them be found by name.
        QPushButton* extra = buttons->addButton(caption, QDialogButtonBox::ActionRole);
        extra->setObjectName(answer == BoxAnswer::Extra ? "BoxExtraButton"
                                                        : "BoxSecondExtraButton");
        extra->setAccessibleName(caption);
        // In C++17 a lambda cannot capture a structured binding, so the answer is copied into an
        // init-capture.
        connect(extra, &QPushButton::clicked, this, [this, answer = answer] {
            answer_ = answer;
            accept();
        });
    }
    buttons->setCenterButtons(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 14);
    layout->setSpacing(16);
    layout->addLayout(body);
    layout->addWidget(buttons);
    // The dialog takes the size its layout asks for and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

BoxAnswer DialogBoxPresenter::Show(const BoxRequest& request) {
    MessageBoxDialog dialog(request, texts_,
                            parent_ != nullptr && parent_->isVisible() ? parent_ : nullptr);
    dialog.exec();
    return dialog.Answer();
}

}  // namespace twinfold::ui
