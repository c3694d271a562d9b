#pragma once
// The page "Наши программы": a heading and a card for each of the maker's other programs.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "common/language_steps.h"
#include "ui/language_targets.h"

class QLabel;

namespace twinfold::ui {

class ProgramsPage : public QWidget {
    Q_OBJECT
  public:
    // openProgram: a card's link was clicked; the program's number counts from 1.
    // linkText: the caption of the cards' links (the site button's text).
    ProgramsPage(std::function<void(int)> openProgram, std::function<QString()> linkText,
                 QWidget* parent = nullptr);

    void SetHeading(const QString& text);
    // "Name — what it does": the name in bold, then the rest and the link.
    void SetDescription(size_t index, const QString& description);
    // The cards' texts: the first program's row and the rows of the others.
    void AddLanguageTargets(std::vector<LanguageTarget>& targets, LanguageStep firstStep,
                            LanguageStep otherStep);

  private:
    std::function<QString()> linkText_;
    QLabel* heading_ = nullptr;
    std::vector<QLabel*> cards_;
};

}  // namespace twinfold::ui
