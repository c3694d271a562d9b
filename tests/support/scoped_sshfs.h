#pragma once
// A folder served over SSH and mounted with sshfs for one test, as a NAS share is: an sshd of
// the test's own on a free port of 127.0.0.1, with keys made for the test, logging in as root
// or as the ordinary user "nobody" (as NAS accounts are). Needs root, sshd, sshfs and
// /dev/fuse; otherwise Serve() returns null and `why` says what is missing, for GTEST_SKIP.
//
//     std::string why;
//     auto share = ScopedSshfs::Serve(dir.MakeFolder("served"), dir.MakeFolder("nas"), why);
//     if (!share) GTEST_SKIP() << why;
//
// Declare it after the TempDir holding both folders, so it is unmounted first.

#include <memory>
#include <string>

namespace twinfold::testing {

class ScopedSshfs {
  public:
    enum class Account { Root, Ordinary };

    static std::unique_ptr<ScopedSshfs> Serve(const std::string& served, const std::string& at,
                                              std::string& why, Account account = Account::Root);
    ~ScopedSshfs();
    ScopedSshfs(const ScopedSshfs&) = delete;
    ScopedSshfs& operator=(const ScopedSshfs&) = delete;

    const std::string& at() const { return at_; }
    // The mount's source as the mount table gives it (user@127.0.0.1:/path).
    const std::string& source() const { return source_; }

    // Unmounts and mounts the share again at the same place, with `between` mounted
    // meanwhile (another FUSE drive takes the anonymous device number it had).
    bool Remount(std::string& why);
    // Takes the share away at once, as a lost connection does: the client dies and the mount
    // point is let go (lazy unmount).
    void Detach();

  private:
    ScopedSshfs() = default;
    bool Mount(std::string& why);

    std::string at_, served_, source_, work_, port_, user_;
    int sshdPid_ = -1;
    bool mounted_ = false;
};

}  // namespace twinfold::testing
