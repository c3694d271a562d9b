#pragma once
// A clock for tests: Now() stays where it is set, and every SteadyMs() call moves the steady
// clock on by a fixed step, so waits end after a few rounds without sleeping through real time.

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace twinfold::testing {

class StepClock : public platform::Clock {
  public:
    explicit StepClock(int64_t stepMs = 100, TDateTime now = 45000.5) : step_(stepMs), now_(now) {}
    TDateTime Now() override { return now_; }
    int64_t SteadyMs() override { return steady_.fetch_add(step_) + step_; }
    void SetNow(TDateTime now) { now_ = now; }

  private:
    const int64_t step_;
    std::atomic<TDateTime> now_;
    std::atomic<int64_t> steady_{0};
};

}  // namespace twinfold::testing
