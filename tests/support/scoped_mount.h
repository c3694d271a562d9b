#pragma once
// A real mount for one test, taken away again at its end: a small ext4 image on a loop device,
// or a bind mount of a folder. Needs root and the mount tools; otherwise Make() returns null
// and `why` says what is missing, for GTEST_SKIP.
//
//     std::string why;
//     auto stick = ScopedMount::Ext4(dir.MakeFolder("mnt/stick"), why);
//     if (!stick) GTEST_SKIP() << why;
//
// Declare it after the TempDir holding its mount point, so it is unmounted first.

#include <memory>
#include <string>

namespace twinfold::testing {

class ScopedMount {
  public:
    static std::unique_ptr<ScopedMount> Ext4(const std::string& at, std::string& why);
    static std::unique_ptr<ScopedMount> Bind(const std::string& folder, const std::string& at,
                                             std::string& why);
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    const std::string& at() const { return at_; }

  private:
    ScopedMount(std::string at, std::string image) : at_(std::move(at)), image_(std::move(image)) {}

    std::string at_;
    std::string image_;  // the image file, removed at the end; empty for a bind mount
};

}  // namespace twinfold::testing
