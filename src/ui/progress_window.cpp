/*
 * A fixed-size dialog for one run: the pair line with a pause button, the entry line, a percent
 * bar and a free label. Its show, hide and close events drive the run flags in the shared
 * ProgramState. showEvent clears SyncInterrupted, sets SyncRunning, resets the bar and starts a
 * timer whose ticks close the window once the run is interrupted or, for a multi-threaded run,
 * once the bar reaches 100. closeEvent marks the run interrupted and aborts a multi-threaded run;
 * the hide that follows stops the timer, fills the bar and emits Hidden.
 */
#include "ui/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/text_helpers.h"
#include "ui/pictures.h"

namespace twinfold::ui {

namespace {

// The polling period of CloseTimerTick, in milliseconds.
constexpr int kCloseTimerMs = 500;

// Leading and trailing blanks and control characters go.
QString TrimmedText(const std::string& text) {
    QString result = QString::fromStdString(text);
    // Every code unit up to 0x20 counts, so tabs, line breaks and other control characters go from
    // both ends while inner ones stay. For example, "\r\n A \n" gives "A", and a text of blanks
    // only gives an empty string.
    int begin = 0;
    int end = result.size();
    while (begin < end && result[begin].unicode() <= 0x20) ++begin;
    while (end > begin && result[end - 1].unicode() <= 0x20) --end;
    return result.mid(begin, end - begin);
}

}  // namespace

ProgressWindow::ProgressWindow(ProgramState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state) {
    setObjectName("TAForm9");
    setWindowTitle("Velmor Twinfold");
    setWindowIcon(ProgramIcon());
    // The size never changes with the text; ShowPath fits long paths into the labels instead.
    setFixedSize(590, 122);

    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    panel1->setFixedHeight(30);
    labelOK_ = new QLabel(panel1);
    labelOK_->setObjectName("LabelOK");
    labelOK_->setAlignment(Qt::AlignCenter);
    labelOK_->setFrameShape(QFrame::StyledPanel);
    labelOK_->setTextFormat(Qt::PlainText);
    pause_ = new QToolButton(panel1);
    pause_->setObjectName("Button_PauseZadan");
    pause_->setFixedSize(29, 30);
    pause_->setAutoRaise(true);
    pause_->setIconSize(QSize(16, 16));
    // The button only forwards the click. The picture changes only when the caller answers with
    // SetPausedLook.
    connect(pause_, &QToolButton::clicked, this, [this] {
        if (TogglePauseAll) TogglePauseAll();
    });
    auto* panelLayout = new QHBoxLayout(panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    panelLayout->addWidget(labelOK_, 1);
    panelLayout->addWidget(pause_);
    // The first look is unpaused, with a built-in hint that stands until a caller passes another
    // one.
    SetPausedLook(false, QString::fromUtf8(" В работе все "));

    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    label1_->setFixedHeight(27);
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setTextFormat(Qt::PlainText);
    gauge_ = new QProgressBar(this);
    gauge_->setObjectName("Gauge");
    gauge_->setFixedHeight(30);
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(true);
    gauge_->setAlignment(Qt::AlignCenter);
    label2_ = new QLabel(this);
    label2_->setObjectName("Label2");
    label2_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(panel1);
    layout->addWidget(label1_);
    layout->addWidget(gauge_);
    layout->addWidget(label2_, 1);

    // The labels' widths are known before the window is first shown, for cutting long paths.
    layout->activate();

    closeTimer_.setInterval(kCloseTimerMs);
    connect(&closeTimer_, &QTimer::timeout, this, &ProgressWindow::CloseTimerTick);
}

void ProgressWindow::SetGauge(int percent) {
    // Out-of-range values are clamped, so 130 shows as 100 and −5 as 0. CloseTimerTick relies on
    // Gauge() never passing 100.
    gauge_->setValue(std::clamp(percent, 0, 100));
}

int ProgressWindow::Gauge() const {
    return gauge_->value();
}

void ProgressWindow::SetPairText(const QString& text) {
    // The whole text is kept, so PairText returns it even when the label shows a shortened form.
    pairText_ = text;
    ShowPath(*labelOK_, text);
}

void ProgressWindow::SetEntryText(const QString& text) {
    entryText_ = text;
    ShowPath(*label1_, text);
}

QString ProgressWindow::PairText() const {
    return pairText_;
}

QString ProgressWindow::EntryText() const {
    return entryText_;
}

void ProgressWindow::ShowPath(QLabel& label, const QString& text) {
    // The window keeps its size: a long path loses the middle of its folders, never the name.
    const int room = label.contentsRect().width() - 2 * label.margin() - 6;
    const QFontMetrics metrics = label.fontMetrics();
    // The predicate tells ElidePathMiddle whether a candidate string fits in room pixels in the
    // label's own font.
    const std::string shown = ElidePathMiddle(text.toStdString(), [&](const std::string& part) {
        return metrics.horizontalAdvance(QString::fromStdString(part)) <= room;
    });
    label.setText(QString::fromStdString(shown));
    // The full path becomes the hint only when the shown text was cut; otherwise the hint is
    // cleared, so no hint from an older path is left behind.
    label.setToolTip(shown == text.toStdString() ? QString() : text);
}

void ProgressWindow::SetPausedLook(bool paused, const QString& hint) {
    pause_->setIcon(MenuIcon(paused ? MenuPicture::Resume : MenuPicture::Pause));
    pause_->setToolTip(hint);
    pause_->setAccessibleName(hint.trimmed());
    // When paused, the caption becomes the program name, two spaces, a hyphen, two spaces and the
    // trimmed hint; otherwise it is the bare name.
    setWindowTitle(paused ? "Velmor Twinfold  -  " + hint.trimmed() : QString("Velmor Twinfold"));
}

void ProgressWindow::CloseTimerTick() {
    // A main-thread run closes the window only when interrupted, because its bar can reach 100
    // while the run still owns the thread. A multi-threaded run also closes at 100.
    if (state_.SyncInterrupted || (!state_.settings.MainThreadCopy && Gauge() >= 100)) close();
}

void ProgressWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The flags are reset before the timer starts, so a SyncInterrupted left from the last run
    // cannot close the window at its first tick.
    state_.SyncInterrupted = false;
    state_.SyncRunning = true;
    SetGauge(0);
    // The pair text is taken afresh from RunPairsText on every show, trimmed of edge blanks and
    // control characters.
    SetPairText(TrimmedText(state_.RunPairsText));
    closeTimer_.start();
}

void ProgressWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    state_.SyncRunning = false;
    closeTimer_.stop();
    // The bar is set to 100 on every hide, whether the run finished or was cut short.
    SetGauge(100);
    emit Hidden();
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // Both flags are set before the window hides; hideEvent then clears SyncRunning again.
    state_.SyncInterrupted = true;
    state_.SyncRunning = false;
    // A multi-threaded run has no one else to stop it; a main-thread run checks the mark.
    if (!state_.settings.MainThreadCopy) state_.AbortRequested = true;
    if (AckBeep) AckBeep();
    event->accept();  // the window then hides; QDialog's own handler would reject() again
}

void ProgressWindow::reject() {
    // reject() is routed through close(), so Escape also goes through closeEvent and sets the same
    // flags and beep.
    close();  // Escape closes like the close button
}

}  // namespace twinfold::ui
