#pragma once
// The pop-up window: slides in at the bottom right of the screen with the reports of finished
// synchronisations. It keeps a list of messages with previous, next, delete and close buttons,
// hides itself after its display time, and forgets its messages when it closes.

#include <QPropertyAnimation>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "notify/alert_style.h"
#include "ui/skins.h"

class QLabel;
class QToolButton;

namespace twinfold::ui {

class AlertWindow : public QWidget {
    Q_OBJECT
  public:
    explicit AlertWindow(QWidget* parent = nullptr);

    // Adds a message (the small HTML subset: full-width blocks, centred paragraphs, bold, line
    // breaks), makes it the active one and shows the window.
    void AddMessage(const QString& html);

    void SetDisplaySeconds(int seconds);
    int DisplayMs() const { return hideTimer_.interval(); }
    void SetAlertStyle(AlertStyle style, AlertSize size);
    AlertStyle Style() const { return style_; }
    // Hints of the buttons, already padded.
    void SetHints(const QString& close, const QString& next, const QString& previous,
                  const QString& remove);
    // "%d из %d": the first %d is the active message's number, the second the count.
    void SetPositionFormat(const QString& format);

    int MessageCount() const { return messages_.size(); }
    int ActiveIndex() const { return active_; }
    QString ActiveMessage() const;
    QString PositionText() const;
    // The warning picture beside a report of a run that did not happen.
    const QLabel& Picture() const { return *picture_; }

    void ShowPrevious();
    void ShowNext();
    void DeleteActive();
    // Closes the window (fading out) and deletes its messages.
    void CloseAlert();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void UpdateView();
    void PlaceOnScreen();
    void FinishClose();

    QStringList messages_;
    int active_ = -1;
    QString positionFormat_;
    AlertStyle style_ = AlertStyle::Terminal;
    AlertColours colours_;
    QTimer hideTimer_;
    QPropertyAnimation fade_;
    bool closing_ = false;

    QLabel* title_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* picture_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* close_ = nullptr;
};

}  // namespace twinfold::ui
