#pragma once
// The settings the data file has no room for (versions, the deletion guard's limits, exclusions,
// verification), kept in the side file beside it. A key -> value store: keys are dotted
// ("versions.keep_days"), values booleans, integers, numbers, texts or lists of texts. A task's
// own values are keyed by its mirror folder (Kuda/<name of Otkuda>), which no two tasks share,
// so they stay with the task whatever its place in the list.
//
// Change a value with Set (or SetTask) and then ProgramState::MarkModified(): the side file is
// saved with the data file, and only when something in it changed.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace twinfold {

using SideValue = std::variant<bool, int64_t, double, std::string, std::vector<std::string>>;
using SideValues = std::map<std::string, SideValue, std::less<>>;

class SideSettings {
  public:
    SideSettings() = default;
    SideSettings(const SideSettings& other);
    SideSettings& operator=(const SideSettings& other);

    // A value of another type than asked for reads as the fallback.
    bool Flag(std::string_view key, bool fallback) const;
    int64_t Integer(std::string_view key, int64_t fallback) const;
    double Number(std::string_view key, double fallback) const;  // integers read as numbers too
    std::string Text(std::string_view key, std::string_view fallback) const;
    std::vector<std::string> TextList(std::string_view key) const;
    bool Has(std::string_view key) const;
    void Set(std::string_view key, SideValue value);
    void Erase(std::string_view key);

    // A task's own value, else the program's (same key), else the fallback.
    bool TaskFlag(std::string_view mirror, std::string_view key, bool fallback) const;
    int64_t TaskInteger(std::string_view mirror, std::string_view key, int64_t fallback) const;
    double TaskNumber(std::string_view mirror, std::string_view key, double fallback) const;
    std::string TaskText(std::string_view mirror, std::string_view key,
                         std::string_view fallback) const;
    std::vector<std::string> TaskTextList(std::string_view mirror, std::string_view key) const;
    void SetTask(std::string_view mirror, std::string_view key, SideValue value);
    void EraseTask(std::string_view mirror, std::string_view key);
    // A task's values move with its mirror folder when the task is edited, and go with it.
    void MoveTask(std::string_view from, std::string_view to);
    void ForgetTask(std::string_view mirror);

    // Everything, for saving.
    SideValues Values() const;
    std::map<std::string, SideValues, std::less<>> Tasks() const;
    void Replace(SideValues values, std::map<std::string, SideValues, std::less<>> tasks);

    // Whether anything changed since the file was read or last saved.
    bool Changed() const;
    void MarkSaved();

  private:
    const SideValue* Find(std::string_view key) const;
    const SideValue* FindTask(std::string_view mirror, std::string_view key) const;

    mutable std::mutex mutex_;  // the window changes values while a run's thread reads them
    SideValues values_;
    std::map<std::string, SideValues, std::less<>> tasks_;
    bool changed_ = false;
};

}  // namespace twinfold
