#pragma once
// How the window's parts hang their controls on the steps of applying a language
// (kLanguageApplySteps): one target per step, which every part showing that step's text extends.

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/language_steps.h"

namespace twinfold::ui {

// What one step does with its texts.
using LanguageTarget = std::function<void(const std::vector<std::string>& texts)>;

// Adds `put` to the step's target, after what the step already feeds: several parts share a
// step, and the order the parts are added in must not drop another part's text.
inline void AddTarget(std::vector<LanguageTarget>& targets, LanguageStep step, LanguageTarget put) {
    LanguageTarget& target = targets[StepIndex(step)];
    if (!target) {
        target = std::move(put);
        return;
    }
    target = [before = std::move(target),
              put = std::move(put)](const std::vector<std::string>& texts) {
        before(texts);
        put(texts);
    };
}

// AddTarget for a step whose first text is one caption.
inline void AddCaption(std::vector<LanguageTarget>& targets, LanguageStep step,
                       std::function<void(const QString&)> put) {
    AddTarget(targets, step, [put = std::move(put)](const std::vector<std::string>& texts) {
        put(QString::fromStdString(texts[0]));
    });
}

}  // namespace twinfold::ui
