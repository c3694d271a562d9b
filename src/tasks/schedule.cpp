#include "tasks/schedule.h"

#include <cmath>

namespace twinfold {

void RecalcRemaining(AListZadan& task, TDateTime now) {
    if (task.IsDateTask()) {
        task.Ostal = task.Date + task.Time - now;
        return;
    }
    const double today = std::floor(now);
    const int weekday = IsoDayOfWeek(now);
    // Today, the next six days, and today a week later.
    for (int k = 0; k <= 7; ++k) {
        const int day = (weekday - 1 + k) % 7;  // 0 = Monday
        if (!task.DnNedel[day]) continue;
        task.Ostal = today + k + task.Time - now;
        if (task.Ostal > 0) return;
    }
}

namespace {

bool TickedToday(const AListZadan& task, TDateTime now) {
    if (task.IsDateTask()) return task.Date == static_cast<int32_t>(std::floor(now));
    return task.DnNedel[IsoDayOfWeek(now) - 1];
}

}  // namespace

bool IsTaskDue(const AListZadan& task, const DueContext& context) {
    const TDateTime now = context.now;
    const bool tickedToday = TickedToday(task, now);
    const double timeOfDay = now - std::floor(now);
    if (context.RunAllAtStart && context.RunTodaysPassed && tickedToday && task.Time < timeOfDay)
        return true;
    // The fraction keeps the sign, so a passed (negative) remaining time never counts here.
    const double fraction = task.Ostal - std::trunc(task.Ostal);
    if (tickedToday && fraction >= 1439.0 / 1440.0) return true;
    if (task.IsDateTask() && task.Ostal >= -kOneMinute && task.Ostal <= 0) return true;
    return context.StartupRunPending;
}

}  // namespace twinfold
