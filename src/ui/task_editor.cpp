/*
 * A group box for editing one task: source and destination folders with browse buttons, a note,
 * exclusion patterns, a schedule of a time plus a date or weekdays, a pause box, and add, change
 * and delete buttons. Fields and ShowFields copy values between the widgets and TaskFields, while
 * the exclusion text is read and written separately as a list of patterns. The event filter sits
 * on the time field, the date field and the seven weekday boxes. It adds typing over the time's
 * digits, a double click that fills in the current time or date, and a double click that sets
 * every weekday at once. The Set functions put translated captions, hints and accessible names on
 * the parts.
 */
#include "ui/task_editor.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>
#include <algorithm>

#include "common/date_time.h"
#include "common/paths.h"
#include "common/text_helpers.h"
#include "ui/qt_text.h"

namespace twinfold::ui {

namespace {

// Puts the caption on the label and, as its accessible name, on both the label and the field it
// names, so a screen reader announces the field by it. A null buddy names only the label.
void Caption(QLabel* label, QWidget* buddy, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    if (buddy != nullptr) buddy->setAccessibleName(text);
}

}  // namespace

TaskEditor::TaskEditor(ProgramState& state, std::function<TDateTime()> now,
                       std::function<void(QLineEdit&)> chooseFolder, QWidget* parent)
    : QGroupBox(parent),
      state_(state),
      now_(std::move(now)),
      chooseFolder_(std::move(chooseFolder)) {
    setObjectName("GroupBox_NastrZadan");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // Builds one folder row: the label in column 0, the field across columns 1 to 9 and the browse
    // button in column 10. Each button's handler captures its own field, and does nothing when no
    // chooseFolder_ was given.
    auto folderRow = [&](int row, const char* labelName, const char* editName,
                         const char* buttonName, QLabel*& label, QLineEdit*& edit,
                         QToolButton*& button) {
        label = new QLabel(this);
        label->setObjectName(labelName);
        edit = new QLineEdit(this);
        edit->setObjectName(editName);
        label->setBuddy(edit);
        button = new QToolButton(this);
        button->setObjectName(buttonName);
        button->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1, 1, 9);
        grid->addWidget(button, row, 10);
        connect(button, &QToolButton::clicked, this, [this, edit] {
            if (chooseFolder_) chooseFolder_(*edit);
        });
    };
    folderRow(0, "Label_Otkuda", "Edit_Otkuda", "Button_Otkuda", sourceLabel_, source_,
              sourceButton_);
    folderRow(1, "Label_Kuda", "Edit_Kuda", "Button_Kuda", destinationLabel_, destination_,
              destinationButton_);
    noteLabel_ = new QLabel(this);
    noteLabel_->setObjectName("Label_Prim");
    note_ = new QLineEdit(this);
    note_->setObjectName("Edit_Prim");
    noteLabel_->setBuddy(note_);
    grid->addWidget(noteLabel_, 2, 0);
    // The note and exclusion fields have no button, so they span columns 1 to 10.
    grid->addWidget(note_, 2, 1, 1, 10);
    exclusionsLabel_ = new QLabel(this);
    exclusionsLabel_->setObjectName("Label_Exclude");
    exclusions_ = new QLineEdit(this);
    exclusions_->setObjectName("Edit_Exclude");
    exclusionsLabel_->setBuddy(exclusions_);
    grid->addWidget(exclusionsLabel_, 3, 0);
    grid->addWidget(exclusions_, 3, 1, 1, 10);

    // The schedule: time, then a date or weekdays, then the pause box and the buttons.
    auto* schedule = new QHBoxLayout;
    schedule->setSpacing(6);
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName("Label_TimeZadan");
    time_ = new QLineEdit(this);
    time_->setObjectName("Time_Zadan");
    // No input mask: typing after a click replaces the field, and "0200", "2:00" or "2" are
    // read as 02:00 when the field is left or the task is added.
    time_->setMaxLength(5);
    // The blank time has exactly maxLength characters, so TypingIntoTime treats the field as full
    // from the start.
    time_->setText("  :  ");
    // Writes the normalised text back only when it parses, so text that does not parse stays as
    // typed.
    connect(time_, &QLineEdit::editingFinished, this, [this] {
        const std::string normal =
            NormaliseTimeField(time_->text().toStdString(), state_.Formats.TimeSeparator);
        if (ParseTimeField(normal, state_.Formats)) time_->setText(Q(normal));
    });
    // Wide enough for "00:000", one character more than a full time, plus 16 pixels.
    time_->setFixedWidth(time_->fontMetrics().horizontalAdvance("00:000") + 16);
    time_->installEventFilter(this);
    timeLabel_->setBuddy(time_);
    dateLabel_ = new QLabel(this);
    dateLabel_->setObjectName("Label_DateZadan");
    date_ = new QLineEdit(this);
    date_->setObjectName("Date_Zadan");
    date_->setFixedWidth(date_->fontMetrics().horizontalAdvance("00.00.00000") + 16);
    date_->installEventFilter(this);
    dateLabel_->setBuddy(date_);
    calendar_ = new QToolButton(this);
    calendar_->setObjectName("Button_Calendar");
    calendar_->setArrowType(Qt::DownArrow);
    connect(calendar_, &QToolButton::clicked, this, &TaskEditor::ShowCalendar);
    orLabel_ = new QLabel(this);
    orLabel_->setObjectName("Label_ILI");
    schedule->addWidget(timeLabel_);
    schedule->addWidget(time_);
    schedule->addSpacing(10);
    schedule->addWidget(dateLabel_);
    schedule->addWidget(date_);
    schedule->addWidget(calendar_);
    schedule->addSpacing(6);
    schedule->addWidget(orLabel_);
    schedule->addSpacing(6);
    static const char* const kDayNames[7] = {"Check_Pn", "Check_Vt", "Check_Sr", "Check_Cht",
                                             "Check_Pt", "Check_Sb", "Check_Vs"};
    for (size_t day = 0; day < weekdays_.size(); ++day) {
        weekdays_[day] = new QCheckBox(this);
        weekdays_[day]->setObjectName(kDayNames[day]);
        weekdays_[day]->installEventFilter(this);
        schedule->addWidget(weekdays_[day]);
        // The every-day box follows the weekdays and is checked only when all seven are. everyDay_
        // is created after this loop, but this handler runs only on later toggles.
        connect(weekdays_[day], &QCheckBox::toggled, this, [this] {
            const bool all = std::all_of(weekdays_.begin(), weekdays_.end(),
                                         [](const QCheckBox* box) { return box->isChecked(); });
            everyDay_->setChecked(all);
        });
    }
    everyDay_ = new QCheckBox(this);
    everyDay_->setObjectName("Check_Ezhednevno");
    schedule->addWidget(everyDay_);
    // Connected to clicked, which only user clicks emit, so the weekday handler's setChecked on
    // this box does not come back here and change all seven boxes.
    connect(everyDay_, &QCheckBox::clicked, this, [this](bool on) {
        for (QCheckBox* box : weekdays_) box->setChecked(on);
    });
    schedule->addStretch(1);
    // The pause box and the buttons have a row of their own, so that no caption is cut in any
    // language at the window's default size.
    auto* commands = new QHBoxLayout;
    commands->setSpacing(6);
    pause_ = new QCheckBox(this);
    pause_->setObjectName("Check_NaPause");
    commands->addWidget(pause_);
    commands->addStretch(1);
    auto button = [&](const char* name, QStyle::StandardPixmap picture) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(picture));
        commands->addWidget(b);
        return b;
    };
    add_ = button("Button_DobavZadan", QStyle::SP_FileDialogNewFolder);
    change_ = button("Button_RedaktZadan", QStyle::SP_DialogApplyButton);
    delete_ = button("Button_UdalZadan", QStyle::SP_TrashIcon);
    grid->addLayout(schedule, 4, 0, 1, 11);
    grid->addLayout(commands, 5, 0, 1, 11);
    // Only column 1 stretches, so the fields widen with the window while the labels and buttons
    // keep their size.
    grid->setColumnStretch(1, 1);
}

TaskFields TaskEditor::Fields() const {
    TaskFields fields;
    fields.Otkuda = source_->text().toStdString();
    fields.Kuda = destination_->text().toStdString();
    fields.Prim = note_->text().toStdString();
    // The time is normalised on the way out, as in ShowFields. The date is taken as typed, and the
    // exclusions are read through ExclusionPatterns, not here.
    fields.TimeText = NormaliseTimeField(time_->text().toStdString(), state_.Formats.TimeSeparator);
    fields.DateText = date_->text().toStdString();
    for (size_t day = 0; day < weekdays_.size(); ++day)
        fields.Weekdays[day] = weekdays_[day]->isChecked();
    fields.NaPause = pause_->isChecked();
    return fields;
}

void TaskEditor::ShowFields(const TaskFields& fields) {
    source_->setText(Q(fields.Otkuda));
    destination_->setText(Q(fields.Kuda));
    note_->setText(Q(fields.Prim));
    time_->setText(Q(NormaliseTimeField(fields.TimeText, state_.Formats.TimeSeparator)));
    date_->setText(Q(fields.DateText));
    for (size_t day = 0; day < weekdays_.size(); ++day)
        weekdays_[day]->setChecked(fields.Weekdays[day]);
    pause_->setChecked(fields.NaPause);
}

// Splits the field at unescaped semicolons, trims spaces and tabs from each piece and drops pieces
// left empty. For example, "*.tmp; a\;b ;  ; x" gives "*.tmp", "a\;b" and "x". A backslash at the
// very end is kept as a plain character.
std::vector<std::string> TaskEditor::ExclusionPatterns() const {
    const std::string text = exclusions_->text().toStdString();
    std::vector<std::string> patterns;
    std::string current;
    auto finish = [&] {
        const size_t first = current.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const size_t last = current.find_last_not_of(" \t");
            patterns.push_back(current.substr(first, last - first + 1));
        }
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        // "\;" stays as it is: the matcher reads it as the ";" it stands for.
        if (text[i] == '\\' && i + 1 < text.size()) {
            current += text[i];
            current += text[++i];
        } else if (text[i] == ';') {
            finish();
        } else {
            current += text[i];
        }
    }
    finish();
    return patterns;
}

// Joins the patterns with "; " and copies backslash pairs untouched. It puts a backslash before
// any bare semicolon so that ExclusionPatterns does not split there: the pattern a;b is shown as
// a\;b.
void TaskEditor::ShowExclusionPatterns(const std::vector<std::string>& patterns) {
    std::string text;
    for (const std::string& pattern : patterns) {
        if (!text.empty()) text += "; ";
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] == '\\' && i + 1 < pattern.size()) {
                text += pattern[i];
                text += pattern[++i];
                continue;
            }
            if (pattern[i] == ';') text += '\\';
            text += pattern[i];
        }
    }
    exclusions_->setText(Q(text));
}

void TaskEditor::SetExclusionTexts(const QString& caption, const QString& hint) {
    Caption(exclusionsLabel_, exclusions_, caption);
    exclusions_->setToolTip(hint);
    exclusions_->setAccessibleDescription(hint);
    // The placeholder is an example list in the field's own syntax, and it is the same in every
    // language.
    exclusions_->setPlaceholderText("*.tmp; node_modules/; /Cache/");
}

void TaskEditor::ClearPauseBox() {
    pause_->setChecked(false);
}

// Shows a calendar in a menu below the button. exec blocks until a day is clicked or the menu
// closes. The calendar and the action are owned by the menu, so they go with it on return.
void TaskEditor::ShowCalendar() {
    QMenu popup(this);
    auto* calendar = new QCalendarWidget(&popup);
    calendar->setObjectName("Calendar_Zadan");
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    const std::optional<int32_t> shown =
        ParseDateField(date_->text().toStdString(), state_.Formats);
    // A parsed date is used only if it is at least 10000. Otherwise the calendar opens on now_, or
    // on 0.0 when no clock was given.
    const TDateTime base = shown && *shown >= 10000 ? *shown : (now_ ? now_() : 0.0);
    const DateParts parts = DecodeDate(base);
    calendar->setSelectedDate(QDate(parts.year, parts.month, parts.day));
    auto* action = new QWidgetAction(&popup);
    action->setDefaultWidget(calendar);
    popup.addAction(action);
    // The handler captures by reference, and it can fire only inside exec, while those locals are
    // still in scope.
    connect(calendar, &QCalendarWidget::clicked, &popup, [&](const QDate& date) {
        const TDateTime value = EncodeDate(date.year(), date.month(), date.day());
        date_->setText(Q(DateText(value, state_.Formats)));
        popup.close();
    });
    popup.exec(calendar_->mapToGlobal(QPoint(0, calendar_->height())));
}

// Runs ExpandHome on the trimmed text of each folder field. A field is rewritten only when
// expansion changed its text, so an unchanged field keeps its surrounding spaces.
void TaskEditor::ExpandHomeInFolders(const std::string& home) {
    for (QLineEdit* field : {source_, destination_}) {
        const std::string typed = field->text().trimmed().toStdString();
        const std::string expanded = ExpandHome(typed, home);
        if (expanded != typed) field->setText(Q(expanded));
    }
}

// Returns true only when it has handled the key press itself; false lets the field handle the
// event. Focus and mouse presses only mark the field fresh.
bool TaskEditor::TypingIntoTime(QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::FocusIn || type == QEvent::MouseButtonPress) {
        timeFresh_ = true;
        return false;
    }
    if (type != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Keys such as the arrows, Backspace and Delete give empty or non-printable text, so they edit
    // normally and also end the fresh state.
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    const bool fresh = timeFresh_;
    timeFresh_ = false;
    // The first character typed after a click starts the time anew; moving or deleting edits it.
    if (fresh && printable) {
        time_->clear();
        return false;
    }
    // A full field takes a digit over the one at the cursor (stepping over the separator), as
    // a clock's digits are typed; at its end the digit starts the time anew. Nothing typed is
    // dropped because the field is full.
    const QString text = time_->text();
    // Only a digit typed into a full field with no selection is handled here. Any other key goes
    // on to the line edit.
    if (!printable || !typed.at(0).isDigit() || time_->hasSelectedText() ||
        text.size() < time_->maxLength())
        return false;
    int at = time_->cursorPosition();
    // Steps over the separator. In "12:30" with the cursor before ":", typing 4 writes position 3
    // and gives "12:40", with the cursor moved to 4. Spaces count as digit places.
    if (at < text.size() && !text.at(at).isDigit() && !text.at(at).isSpace()) ++at;
    // With the cursor at the end, the digit replaces the whole field: "12:30" followed by 7 gives
    // "7".
    if (at >= text.size()) {
        time_->setText(typed.left(1));
        return true;
    }
    QString changed = text;
    changed[at] = typed.at(0);
    time_->setText(changed);
    int next = at + 1;
    if (next < changed.size() && !changed.at(next).isDigit() && !changed.at(next).isSpace()) ++next;
    time_->setCursorPosition(next);
    return true;
}

// The order matters. The time field's typing comes first. Then a double click on the time or date
// fills in the current time or date from now_, or from 0.0 without a clock. The weekday mouse
// handling comes last.
bool TaskEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == time_ && TypingIntoTime(event)) return true;
    if (event->type() == QEvent::MouseButtonDblClick) {
        const TDateTime now = now_ ? now_() : 0.0;
        if (watched == time_) {
            time_->setText(Q(ShortTimeText(now, state_.Formats)));
            return true;
        }
        if (watched == date_) {
            date_->setText(Q(DateText(now, state_.Formats)));
            return true;
        }
    }
    // A double click on a weekday box sets all seven to the state the first click gave it.
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return QGroupBox::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    for (QCheckBox* box : weekdays_) {
        if (watched != box || mouse->button() != Qt::LeftButton) continue;
        if (type == QEvent::MouseButtonPress) {
            // The press records the box's state before the click toggles it, which happens on
            // release.
            pressedState_ = box->isChecked();
        } else if (type == QEvent::MouseButtonDblClick) {
            // Some platforms send the second press before the double click, some do not; a
            // box held down is toggled again by its release, which is taken here instead.
            if (!box->isDown()) pressedState_ = box->isChecked();
            // All seven boxes take the recorded state. A box still held down is remembered, so its
            // coming release is swallowed below instead of toggling it again.
            for (QCheckBox* other : weekdays_) other->setChecked(pressedState_);
            doubleClicked_ = box->isDown() ? box : nullptr;
            return true;
        } else if (doubleClicked_ == box) {
            doubleClicked_ = nullptr;
            // The swallowed release would leave the box looking pressed, so its down state is
            // cleared by hand before the state is applied again.
            box->setDown(false);
            for (QCheckBox* other : weekdays_) other->setChecked(pressedState_);
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void TaskEditor::SetTitle(const QString& text) {
    setTitle(text);
    setAccessibleName(text);
}

void TaskEditor::SetFolderHint(const QString& text) {
    Hint(sourceButton_, text);
    Hint(destinationButton_, text);
}

void TaskEditor::SetLabels(const QString& from, const QString& to, const QString& note) {
    // A null QString leaves that caption as it is, while an empty one clears it. SetButtonHints
    // treats its texts the same way.
    if (!from.isNull()) Caption(sourceLabel_, source_, from);
    if (!to.isNull()) Caption(destinationLabel_, destination_, to);
    if (!note.isNull()) Caption(noteLabel_, note_, note);
}

void TaskEditor::SetWeekdayNames(const std::vector<std::string>& names) {
    // Extra names are ignored, and boxes without a name keep their captions.
    for (size_t day = 0; day < weekdays_.size() && day < names.size(); ++day) {
        weekdays_[day]->setText(Q(names[day]));
        weekdays_[day]->setAccessibleName(Q(names[day]));
    }
}

void TaskEditor::SetOrText(const QString& text) {
    Caption(orLabel_, nullptr, text);
}

void TaskEditor::SetDateLabel(const QString& text) {
    Caption(dateLabel_, date_, text);
    Hint(calendar_, text);
}

void TaskEditor::SetTimeLabel(const QString& text) {
    Caption(timeLabel_, time_, text);
}

void TaskEditor::SetButtonHints(const QString& add, const QString& change, const QString& remove) {
    auto put = [](QPushButton* button, const QString& text) {
        if (text.isNull()) return;
        button->setText(text);
        Hint(button, text);
    };
    put(add_, add);
    put(change_, change);
    put(delete_, remove);
}

void TaskEditor::SetEveryDayCaption(const QString& text) {
    everyDay_->setText(text);
    everyDay_->setAccessibleName(text);
}

void TaskEditor::SetPauseCaption(const QString& text) {
    pause_->setText(text);
    pause_->setAccessibleName(text);
}

}  // namespace twinfold::ui
