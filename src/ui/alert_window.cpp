/*
 * A frameless tool window in the primary screen's lower-right corner that keeps a stack of
 * messages and shows one at a time. AddMessage appends a message, makes it active, fades the
 * window in on first show and restarts a single-shot timer. The timer, the close button and
 * deleting the last message all go through CloseAlert, which fades out before FinishClose hides
 * the window and clears it. The closing_ flag links the fade's finished signal to that clean-up.
 * UpdateView redraws the text, position and buttons from messages_ and active_, and follows each
 * change to them.
 */
#include "ui/alert_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "notify/popup_queue.h"
#include "ui/pictures.h"

namespace twinfold::ui {

namespace {

// The window starts and ends its fade at alpha 200 of 255, stepping by 5.
constexpr qreal kFadeOpacity = 200.0 / 255.0;
// (255 − 200) / 5 gives 11 steps of 20 ms: 220 ms for each fade.
constexpr int kFadeMs = 11 * 20;
constexpr int kScreenMargin = 12;

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& glyph) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setAutoRaise(true);
    button->setFixedSize(24, 22);
    // The buttons take no focus, so a click on them leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

AlertWindow::AlertWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      positionFormat_(QString::fromUtf8("%d из %d")),
      colours_(AlertColoursOf(AlertStyle::Terminal)),
      fade_(this, "windowOpacity") {
    setObjectName("AdvAlertWindow1");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle("Velmor Twinfold");
    QFont font = this->font();
    font.setPixelSize(13);
    setFont(font);

    title_ = new QLabel("Velmor Twinfold", this);
    QFont titleFont = font;
    titleFont.setBold(true);
    title_->setFont(titleFont);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(18, 18));
    position_ = new QLabel(this);
    position_->setObjectName("AlertPosition");
    previous_ = MakeButton(this, "AlertPrevious", QString::fromUtf8("‹"));
    next_ = MakeButton(this, "AlertNext", QString::fromUtf8("›"));
    delete_ = MakeButton(this, "AlertDelete", QString::fromUtf8("−"));
    close_ = MakeButton(this, "AlertClose", QString::fromUtf8("✕"));
    // The scroll buttons stay hidden; the messages follow one another by themselves.
    previous_->hide();
    next_->hide();
    connect(previous_, &QToolButton::clicked, this, &AlertWindow::ShowPrevious);
    connect(next_, &QToolButton::clicked, this, &AlertWindow::ShowNext);
    connect(delete_, &QToolButton::clicked, this, &AlertWindow::DeleteActive);
    connect(close_, &QToolButton::clicked, this, &AlertWindow::CloseAlert);

    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(icon);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(position_);
    header->addSpacing(6);
    header->addWidget(previous_);
    header->addWidget(next_);
    header->addWidget(delete_);
    header->addWidget(close_);

    body_ = new QLabel(this);
    body_->setObjectName("AlertText");
    body_->setTextFormat(Qt::RichText);
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignCenter);

    picture_ = new QLabel(this);
    picture_->setObjectName("AlertPicture");
    picture_->setPixmap(BoxPicturePixmap(BoxPicture::Alarmed)
                            .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture_->setAlignment(Qt::AlignTop);
    picture_->hide();
    auto* content = new QHBoxLayout;
    content->addWidget(picture_);
    content->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 8, 10);
    layout->addLayout(header);
    layout->addLayout(content, 1);

    // Sixty seconds until SetDisplaySeconds says otherwise. AddMessage restarts the timer, so the
    // window closes that long after the latest message.
    hideTimer_.setSingleShot(true);
    hideTimer_.setInterval(60 * 1000);
    connect(&hideTimer_, &QTimer::timeout, this, &AlertWindow::CloseAlert);
    // The fade ends the same way after fading in and after fading out; only a fade-out, with
    // closing_ set, goes on to FinishClose.
    connect(&fade_, &QPropertyAnimation::finished, this, [this] {
        if (closing_) FinishClose();
    });
    SetAlertStyle(AlertStyle::Terminal, AlertSize{550, 160});
}

void AlertWindow::SetDisplaySeconds(int seconds) {
    // Zero or negative seconds become one second.
    hideTimer_.setInterval(std::max(1, seconds) * 1000);
}

void AlertWindow::SetAlertStyle(AlertStyle style, AlertSize size) {
    style_ = style;
    colours_ = AlertColoursOf(style);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colours_.text);
    palette.setColor(QPalette::ButtonText, colours_.caption);
    palette.setColor(QPalette::Button, colours_.top);
    setPalette(palette);
    position_->setStyleSheet(QString("color: %1;").arg(colours_.caption.name()));
    resize(size.width, size.height);
    // Resizing moves the lower-right corner, so a visible window is placed again; a hidden one is
    // placed when AddMessage shows it.
    if (isVisible()) PlaceOnScreen();
    update();
}

void AlertWindow::SetHints(const QString& close, const QString& next, const QString& previous,
                           const QString& remove) {
    // The hints come padded; a screen reader says the words alone.
    const std::pair<QToolButton*, const QString*> buttons[] = {
        {close_, &close}, {next_, &next}, {previous_, &previous}, {delete_, &remove}};
    for (const auto& [button, hint] : buttons) {
        button->setToolTip(*hint);
        button->setAccessibleName(hint->trimmed());
    }
}

void AlertWindow::SetPositionFormat(const QString& format) {
    positionFormat_ = format;
    UpdateView();
}

QString AlertWindow::ActiveMessage() const {
    // An active_ out of range, such as -1 with no messages, gives empty text.
    return active_ >= 0 && active_ < messages_.size() ? messages_[active_] : QString();
}

QString AlertWindow::PositionText() const {
    if (messages_.isEmpty()) return {};
    QString text = positionFormat_;
    // Only the first two "%d" are filled, in order: "%d из %d" with active_ 1 of three messages
    // gives "2 из 3". A format without them shows unchanged.
    const int first = text.indexOf("%d");
    if (first >= 0) text.replace(first, 2, QString::number(active_ + 1));
    const int second = text.indexOf("%d");
    if (second >= 0) text.replace(second, 2, QString::number(messages_.size()));
    return text;
}

void AlertWindow::AddMessage(const QString& html) {
    messages_.append(html);
    active_ = messages_.size() - 1;
    UpdateView();
    // A new message cancels a pending close, so a fade-out that ends later does not hide the
    // window.
    closing_ = false;
    if (!isVisible()) {
        PlaceOnScreen();
        // The opacity is set before show, so the window never appears fully opaque before the
        // fade-in.
        setWindowOpacity(kFadeOpacity);
        show();
        fade_.stop();
        fade_.setDuration(kFadeMs);
        fade_.setStartValue(kFadeOpacity);
        fade_.setEndValue(1.0);
        fade_.start();
    } else if (fade_.state() == QAbstractAnimation::Running && fade_.endValue().toReal() < 1.0) {
        fade_.stop();  // a new message stops a fade-out
        setWindowOpacity(1.0);
    }
    hideTimer_.start();
}

void AlertWindow::ShowPrevious() {
    if (active_ > 0) --active_;
    UpdateView();
}

void AlertWindow::ShowNext() {
    if (active_ + 1 < messages_.size()) ++active_;
    UpdateView();
}

void AlertWindow::DeleteActive() {
    if (active_ < 0 || active_ >= messages_.size()) return;
    messages_.removeAt(active_);
    if (messages_.isEmpty()) {
        CloseAlert();
        return;
    }
    // The same index now holds the message after the removed one; when the last message was
    // removed, the index moves back to the new last.
    active_ = std::min(active_, static_cast<int>(messages_.size()) - 1);
    UpdateView();
}

void AlertWindow::CloseAlert() {
    hideTimer_.stop();
    // A hidden window has nothing to fade, so it is cleared at once.
    if (!isVisible()) {
        FinishClose();
        return;
    }
    closing_ = true;
    fade_.stop();
    fade_.setDuration(kFadeMs);
    // The fade starts from the current opacity, so a close during the fade-in continues without a
    // jump.
    fade_.setStartValue(windowOpacity());
    fade_.setEndValue(kFadeOpacity);
    fade_.start();
}

void AlertWindow::FinishClose() {
    closing_ = false;
    hide();
    messages_.clear();
    active_ = -1;
    UpdateView();
}

void AlertWindow::closeEvent(QCloseEvent* event) {
    // A close from the window system skips the fade: the messages go at once and the timer stops.
    event->accept();
    hideTimer_.stop();
    messages_.clear();
    active_ = -1;
    UpdateView();
}

void AlertWindow::UpdateView() {
    // Rich text would fold the runs of spaces that set a pair's arrow apart: keep them.
    body_->setText(QString(ActiveMessage()).replace("  ", "&nbsp; "));
    // A message carrying the warning mark gets the alarmed picture beside it.
    const bool warning = ActiveMessage().contains(QLatin1String(kWarningPopupMark));
    picture_->setVisible(warning);
    position_->setText(PositionText());
    previous_->setEnabled(active_ > 0);
    next_->setEnabled(active_ + 1 < messages_.size());
    delete_->setEnabled(!messages_.isEmpty());
}

void AlertWindow::PlaceOnScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // QRect's right and bottom are inclusive, hence the +1: the window's last column and row sit
    // exactly kScreenMargin pixels inside the available area.
    move(area.right() - width() - kScreenMargin + 1, area.bottom() - height() - kScreenMargin + 1);
}

void AlertWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, colours_.top);
    gradient.setColorAt(1, colours_.bottom);
    painter.setPen(QPen(colours_.border, 1));
    painter.setBrush(gradient);
    // Inset by half a pixel, so the one-pixel antialiased border falls on whole pixels instead of
    // spreading over two.
    painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));
}

}  // namespace twinfold::ui
