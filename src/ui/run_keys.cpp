/*
 * An application-wide event filter. While the given window is active, it turns an unmodified End
 * key press into abortAll and an unmodified Home key press into togglePauseAll, and consumes both
 * keys. Other events, keys with modifiers, and keys pressed while a text or spin field has the
 * focus pass on untouched.
 */
#include "ui/run_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace twinfold::ui {

RunKeys::RunKeys(const QWidget& window, std::function<void()> togglePauseAll,
                 std::function<void()> abortAll, QObject* parent)
    : QObject(parent),
      window_(window),
      togglePauseAll_(std::move(togglePauseAll)),
      abortAll_(std::move(abortAll)) {}

bool RunKeys::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the events of every object in the application, so only key presses while the
    // watched window is the active window go further.
    if (event->type() != QEvent::KeyPress || QApplication::activeWindow() != &window_)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // In a text field Home and End move the cursor.
    const QWidget* focus = QApplication::focusWidget();
    const bool typing =
        focus != nullptr && (focus->inherits("QLineEdit") || focus->inherits("QAbstractSpinBox") ||
                             focus->inherits("QTextEdit") || focus->inherits("QPlainTextEdit"));
    // KeypadModifier alone still counts as unmodified, so End and Home on the keypad work too.
    if (typing || (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier))
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_End) {
        if (abortAll_) abortAll_();
        return true;
    }
    if (key->key() == Qt::Key_Home) {
        if (togglePauseAll_) togglePauseAll_();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace twinfold::ui
