#pragma once
// The task editor GroupBox_NastrZadan: the two folders with their choice buttons, the note, the
// time and date fields, the seven weekday boxes, the pause box and the add, change and delete
// buttons. It only shows and reads fields; the tasks page acts on the list.

#include <QGroupBox>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "tasks/task_fields.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace twinfold::ui {

class TaskEditor : public QGroupBox {
    Q_OBJECT
  public:
    // `now` gives the time and date put in by double clicks on the fields; `chooseFolder` lets
    // the user choose a folder into a field (the panes' dialog, with its memory).
    TaskEditor(ProgramState& state, std::function<TDateTime()> now,
               std::function<void(QLineEdit&)> chooseFolder, QWidget* parent = nullptr);

    TaskFields Fields() const;
    void ShowFields(const TaskFields& fields);
    // A leading "~" in the folder fields becomes the home folder, as a shell would read it.
    void ExpandHomeInFolders(const std::string& home);
    // The task's patterns of what to leave out, shown on one line separated by ";" (a ";" of a
    // pattern itself written "\;").
    std::vector<std::string> ExclusionPatterns() const;
    void ShowExclusionPatterns(const std::vector<std::string>& patterns);
    // FillTaskFromFields unticks the pause box once the task took it.
    void ClearPauseBox();

    QLineEdit& Source() { return *source_; }
    QLineEdit& Destination() { return *destination_; }
    QLineEdit& Note() { return *note_; }
    QLineEdit& Exclusions() { return *exclusions_; }
    QLineEdit& TimeField() { return *time_; }
    QLineEdit& DateField() { return *date_; }
    QCheckBox& Weekday(int day) { return *weekdays_[static_cast<size_t>(day)]; }
    QCheckBox& PauseBox() { return *pause_; }
    QCheckBox& EveryDayBox() { return *everyDay_; }
    QPushButton& AddButton() { return *add_; }
    QPushButton& ChangeButton() { return *change_; }
    QPushButton& DeleteButton() { return *delete_; }
    QToolButton& CalendarButton() { return *calendar_; }

    // Texts of the language table.
    void SetTitle(const QString& text);
    void SetFolderHint(const QString& text);
    void SetLabels(const QString& from, const QString& to, const QString& note);
    void SetWeekdayNames(const std::vector<std::string>& names);
    void SetOrText(const QString& text);
    void SetDateLabel(const QString& text);
    void SetTimeLabel(const QString& text);
    void SetButtonHints(const QString& add, const QString& change, const QString& remove);
    void SetPauseCaption(const QString& text);
    void SetEveryDayCaption(const QString& text);
    void SetExclusionTexts(const QString& caption, const QString& hint);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowCalendar();
    // Handles a key typed into the time field; true when it was taken here.
    bool TypingIntoTime(QEvent* event);

    ProgramState& state_;
    std::function<TDateTime()> now_;
    std::function<void(QLineEdit&)> chooseFolder_;
    QLabel* sourceLabel_ = nullptr;
    QLabel* destinationLabel_ = nullptr;
    QLabel* noteLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QLabel* orLabel_ = nullptr;
    QLineEdit* source_ = nullptr;
    QLineEdit* destination_ = nullptr;
    QLineEdit* note_ = nullptr;
    QLabel* exclusionsLabel_ = nullptr;
    QLineEdit* exclusions_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* date_ = nullptr;
    QToolButton* sourceButton_ = nullptr;
    QToolButton* destinationButton_ = nullptr;
    QToolButton* calendar_ = nullptr;
    std::array<QCheckBox*, 7> weekdays_{};
    bool pressedState_ = false;           // the pressed weekday box's state at the press
    QCheckBox* doubleClicked_ = nullptr;  // the box whose double click awaits its release
    QCheckBox* everyDay_ = nullptr;
    bool timeFresh_ = false;  // the next character typed into the time replaces it
    QCheckBox* pause_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
};

}  // namespace twinfold::ui
