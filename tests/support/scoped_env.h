#pragma once
// Sets an environment variable for one scope and restores the old value (or its absence).
// Tests use it for TZ, HOME, XDG_DATA_HOME... Not for tests that run threads reading them.

#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace twinfold::testing {

class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
        if (const char* old = getenv(name_.c_str())) old_ = old;
        setenv(name_.c_str(), value.c_str(), 1);
        tzset();
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
        tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace twinfold::testing
