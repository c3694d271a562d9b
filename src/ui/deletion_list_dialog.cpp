/*
 * Shows a list of paths in a read-only text box without wrapping, one escaped path per line, with
 * a single Close button that rejects the dialog. Text returns the box's contents, so the joined
 * list can be read back exactly as shown.
 */
#include "ui/deletion_list_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "common/display_name.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

DeletionListDialog::DeletionListDialog(const QString& title, const std::vector<std::string>& paths,
                                       QWidget* parent, const QString& closeCaption)
    : QDialog(parent) {
    setObjectName("DeletionListDialog");
    setWindowTitle(title);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("Memo_Deletions");
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QStringList lines;
    // Reserved to the path count, since each path gives exactly one line.
    lines.reserve(static_cast<qsizetype>(paths.size()));
    // A name with a line break or invalid bytes still shows as one unambiguous line.
    for (const std::string& path : paths) lines << Q(EscapeForDisplay(path));
    text_->setPlainText(lines.join('\n'));
    text_->setAccessibleName(title);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // An empty caption keeps the platform's own Close text. The icon is cleared either way, and
    // the accessible name follows whatever text ends up on the button.
    if (!closeCaption.isEmpty()) buttons->button(QDialogButtonBox::Close)->setText(closeCaption);
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    buttons->button(QDialogButtonBox::Close)
        ->setAccessibleName(buttons->button(QDialogButtonBox::Close)->text());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);
    resize(720, 400);
}

QString DeletionListDialog::Text() const {
    return text_->toPlainText();
}

}  // namespace twinfold::ui
