#pragma once
// A fresh folder under /tmp for one test, removed with everything in it afterwards (read-only
// subfolders included, links removed and never followed).
//
//     TempDir dir;
//     const std::string file = dir.WriteFile("a/b.txt", "bytes", 1700000000);
//     dir.MakeLink("a/out", "/etc");
//
// Helpers take paths relative to the folder, create missing parent folders, and return the
// full path. They fail the running test (ADD_FAILURE) when the system refuses.

#include <cstdint>
#include <string>

namespace twinfold::testing {

class TempDir {
  public:
    // A new folder in `parent` (another file system, e.g. "/dev/shm", where a test needs one).
    explicit TempDir(const std::string& parent = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself, without a trailing slash.
    const std::string& path() const { return path_; }
    // path() + "/" + relative.
    std::string Path(const std::string& relative) const;

    // Writes the bytes; with mtimeSec >= 0 also sets the modification time.
    std::string WriteFile(const std::string& relative, const std::string& bytes,
                          int64_t mtimeSec = -1, int32_t mtimeNsec = 0);
    std::string MakeFolder(const std::string& relative);
    std::string MakeLink(const std::string& relative, const std::string& target);
    std::string MakeFifo(const std::string& relative);

    // Helpers for any path.
    static std::string ReadFile(const std::string& path);
    static bool Exists(const std::string& path);  // the entry itself (links not followed)
    static void SetMtime(const std::string& path, int64_t sec, int32_t nsec = 0);
    static void SetMode(const std::string& path, uint32_t mode);
    // Removes a tree like the destructor does.
    static void RemoveTree(const std::string& path);

  private:
    void MakeParents(const std::string& relative);

    std::string path_;
};

}  // namespace twinfold::testing
