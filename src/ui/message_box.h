#pragma once
// The program's message boxes: a picture, the text and the buttons, under the caption of the
// language in force.

#include <QDialog>
#include <QString>

#include "common/user_interface.h"

class QDialogButtonBox;

namespace twinfold::ui {

enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel, Extra, SecondExtra };

struct BoxRequest {
    BoxRequest() = default;
    BoxRequest(QString caption, QString text, BoxPicture picture = BoxPicture::Neutral,
               BoxButtons buttons = BoxButtons::Ok)
        : caption(std::move(caption)), text(std::move(text)), picture(picture), buttons(buttons) {}

    QString caption;
    QString text;
    BoxPicture picture = BoxPicture::Neutral;
    BoxButtons buttons = BoxButtons::Ok;
    bool defaultNo = false;  // Enter answers No: the question's safe answer
    // Captions of the Yes and No buttons when the question's answers are not yes and no;
    // empty: the language's.
    QString yesCaption;
    QString noCaption;
    // Further buttons (their captions) that answer BoxAnswer::Extra and SecondExtra, such as
    // "Показать ошибки"; empty: none.
    QString extraButton;
    QString secondExtraButton;
};

// The button captions. With a built-in language table the program's own Russian set applies;
// with a language file the toolkit's own captions do (all texts empty).
struct ButtonTexts {
    QString yes, no, ok, cancel;
};
ButtonTexts ButtonTextsFor(bool builtInTable);
// Puts the captions on the standard buttons of a button box (an empty caption keeps the
// toolkit's) and leaves the buttons without pictures, as the program's boxes have.
void ApplyButtonTexts(QDialogButtonBox* buttons, const ButtonTexts& texts);

// Shows a box and returns the answer. The window uses dialogs; tests answer by themselves.
class BoxPresenter {
  public:
    virtual ~BoxPresenter() = default;
    virtual BoxAnswer Show(const BoxRequest& request) = 0;
    // The captions of the buttons follow the language.
    virtual void SetButtonTexts(const ButtonTexts& texts) = 0;
};

class MessageBoxDialog : public QDialog {
    Q_OBJECT
  public:
    MessageBoxDialog(const BoxRequest& request, const ButtonTexts& texts,
                     QWidget* parent = nullptr);
    BoxAnswer Answer() const { return answer_; }

  private:
    BoxAnswer answer_;
};

class DialogBoxPresenter : public BoxPresenter {
  public:
    explicit DialogBoxPresenter(QWidget* parent) : parent_(parent), texts_(ButtonTextsFor(true)) {}
    BoxAnswer Show(const BoxRequest& request) override;
    void SetButtonTexts(const ButtonTexts& texts) override { texts_ = texts; }

  private:
    QWidget* parent_;
    ButtonTexts texts_;
};

// The box text: 15 spaces on both sides.
QString PaddedBoxText(const QString& text);

}  // namespace twinfold::ui
