/*
 * A locked key -> value store with one map for program values and a map of maps keyed by mirror
 * folder for task values. Every public reader and writer takes mutex_ and only then calls the
 * unlocked Find or FindTask. Writers set changed_ only when a stored value actually differs, so
 * Changed tells whether the side file needs saving. Replace and MarkSaved clear that flag after a
 * load or a save.
 */
#include "common/side_settings.h"

namespace twinfold {
namespace {

// A missing key and a value held as another variant alternative both give the fallback. Flag on a
// key holding a text returns the fallback, not true.
template <typename T>
T Read(const SideValue* value, T fallback) {
    if (value == nullptr) return fallback;
    if (const T* typed = std::get_if<T>(value)) return *typed;
    return fallback;
}

// Integers are widened, so a key stored as 3 reads as 3.0. A bool or a text still gives the
// fallback.
double ReadNumber(const SideValue* value, double fallback) {
    if (value == nullptr) return fallback;
    if (const int64_t* whole = std::get_if<int64_t>(value)) return static_cast<double>(*whole);
    return Read<double>(value, fallback);
}

std::vector<std::string> ReadList(const SideValue* value) {
    return Read<std::vector<std::string>>(value, {});
}

}  // namespace

// Only the source is locked, since the object being built is not yet reachable from another
// thread.
SideSettings::SideSettings(const SideSettings& other) {
    std::lock_guard lock(other.mutex_);
    values_ = other.values_;
    tasks_ = other.tasks_;
    changed_ = other.changed_;
}

SideSettings& SideSettings::operator=(const SideSettings& other) {
    if (this == &other) return *this;
    // scoped_lock takes both mutexes together, so two threads assigning a to b and b to a at once
    // cannot deadlock. The self-check comes first because one mutex cannot be locked twice.
    std::scoped_lock lock(mutex_, other.mutex_);
    values_ = other.values_;
    tasks_ = other.tasks_;
    changed_ = other.changed_;
    return *this;
}

// Unlocked lookup. The std::less<> comparator lets a string_view search without building a
// std::string.
const SideValue* SideSettings::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// If the mirror has no map, or its map lacks the key, the program-wide value of the same key is
// used, and that may itself be nullptr.
const SideValue* SideSettings::FindTask(std::string_view mirror, std::string_view key) const {
    const auto task = tasks_.find(mirror);
    if (task != tasks_.end()) {
        const auto it = task->second.find(key);
        if (it != task->second.end()) return &it->second;
    }
    return Find(key);
}

bool SideSettings::Flag(std::string_view key, bool fallback) const {
    std::lock_guard lock(mutex_);
    return Read<bool>(Find(key), fallback);
}

int64_t SideSettings::Integer(std::string_view key, int64_t fallback) const {
    std::lock_guard lock(mutex_);
    return Read<int64_t>(Find(key), fallback);
}

double SideSettings::Number(std::string_view key, double fallback) const {
    std::lock_guard lock(mutex_);
    return ReadNumber(Find(key), fallback);
}

std::string SideSettings::Text(std::string_view key, std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    return Read<std::string>(Find(key), std::string(fallback));
}

std::vector<std::string> SideSettings::TextList(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return ReadList(Find(key));
}

bool SideSettings::Has(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return Find(key) != nullptr;
}

void SideSettings::Set(std::string_view key, SideValue value) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    // Writing back an equal value leaves changed_ alone, so re-applying unchanged settings does
    // not force a save.
    if (it != values_.end() && it->second == value) return;
    values_.insert_or_assign(std::string(key), std::move(value));
    changed_ = true;
}

void SideSettings::Erase(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    changed_ = true;
}

bool SideSettings::TaskFlag(std::string_view mirror, std::string_view key, bool fallback) const {
    std::lock_guard lock(mutex_);
    return Read<bool>(FindTask(mirror, key), fallback);
}

int64_t SideSettings::TaskInteger(std::string_view mirror, std::string_view key,
                                  int64_t fallback) const {
    std::lock_guard lock(mutex_);
    return Read<int64_t>(FindTask(mirror, key), fallback);
}

double SideSettings::TaskNumber(std::string_view mirror, std::string_view key,
                                double fallback) const {
    std::lock_guard lock(mutex_);
    return ReadNumber(FindTask(mirror, key), fallback);
}

std::string SideSettings::TaskText(std::string_view mirror, std::string_view key,
                                   std::string_view fallback) const {
    std::lock_guard lock(mutex_);
    return Read<std::string>(FindTask(mirror, key), std::string(fallback));
}

std::vector<std::string> SideSettings::TaskTextList(std::string_view mirror,
                                                    std::string_view key) const {
    std::lock_guard lock(mutex_);
    return ReadList(FindTask(mirror, key));
}

void SideSettings::SetTask(std::string_view mirror, std::string_view key, SideValue value) {
    std::lock_guard lock(mutex_);
    auto task = tasks_.find(mirror);
    // The mirror's map is created on its first value.
    if (task == tasks_.end()) task = tasks_.emplace(std::string(mirror), SideValues{}).first;
    const auto it = task->second.find(key);
    if (it != task->second.end() && it->second == value) return;
    task->second.insert_or_assign(std::string(key), std::move(value));
    changed_ = true;
}

void SideSettings::EraseTask(std::string_view mirror, std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto task = tasks_.find(mirror);
    if (task == tasks_.end()) return;
    const auto it = task->second.find(key);
    if (it == task->second.end()) return;
    task->second.erase(it);
    // A mirror left with no values is dropped, so Tasks() returns no empty maps for saving.
    if (task->second.empty()) tasks_.erase(task);
    changed_ = true;
}

void SideSettings::MoveTask(std::string_view from, std::string_view to) {
    std::lock_guard lock(mutex_);
    if (from == to) return;
    const auto task = tasks_.find(from);
    if (task == tasks_.end()) return;
    // The values are moved out before the old entry is erased. Anything already under `to` is
    // overwritten, not merged.
    SideValues values = std::move(task->second);
    tasks_.erase(task);
    tasks_.insert_or_assign(std::string(to), std::move(values));
    changed_ = true;
}

void SideSettings::ForgetTask(std::string_view mirror) {
    std::lock_guard lock(mutex_);
    const auto task = tasks_.find(mirror);
    if (task == tasks_.end()) return;
    tasks_.erase(task);
    changed_ = true;
}

SideValues SideSettings::Values() const {
    std::lock_guard lock(mutex_);
    return values_;
}

std::map<std::string, SideValues, std::less<>> SideSettings::Tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}

void SideSettings::Replace(SideValues values,
                           std::map<std::string, SideValues, std::less<>> tasks) {
    std::lock_guard lock(mutex_);
    values_ = std::move(values);
    tasks_ = std::move(tasks);
    // The store now matches the file just read, so loading alone never marks it changed.
    changed_ = false;
}

bool SideSettings::Changed() const {
    std::lock_guard lock(mutex_);
    return changed_;
}

void SideSettings::MarkSaved() {
    std::lock_guard lock(mutex_);
    changed_ = false;
}

}  // namespace twinfold
