#pragma once
// Opening the data file for a command: where it is (--data FILE or the program folder's), loading
// it so that a damaged, foreign or unreadable file is never overwritten, changing it by a locked
// read-change-write, and the daemon's hold on it beside a window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/program_state.h"
#include "common/user_interface.h"

namespace twinfold::cli {

// Loads the file into the state. False (the reason printed on stderr) when the file exists but
// is damaged, of another version or unreadable: commands that would save must leave it alone.
bool LoadForCommand(ProgramState& state, UserInterface& ui, const std::string& path);

// The language before anything was chosen (no data file): yazik.txt's built-in table, else the
// locale's, as at the window's first start.
void ChooseFirstLanguage(Settings& settings);

// Applies one change to the data file under its lock, on the file as it is now (read again into
// `state`, which must be fresh). `change` returns false to leave the file as it is (having said
// why). Returns the exit status: 0 saved, 1 declined, refused or failed (the reason printed);
// while a window has the file open nothing is changed and the user is told to use the window.
int ChangeForCommand(const std::string& path, ProgramState& state, UserInterface& ui,
                     const std::function<bool(ProgramState&)>& change);

// The daemon's hold on its data file. It never writes the file whole: only the passed tasks it
// removes go out, by a locked change. While a window has the file open the window is its
// scheduler, and the daemon steps aside.
class DaemonDataFile {
  public:
    DaemonDataFile(ProgramState& state, UserInterface& ui, std::string path);

    // Before each tick. False while a window has the file open: the daemon then neither runs nor
    // writes (it says so once on stderr). Reads the file again when another program changed it,
    // and when the window closed it.
    bool TakeTurn();

    // The scheduler dropped passed one-time tasks: removes the same tasks from the file as it is
    // now, and takes the file's other changes in.
    bool RemoveTasks(const std::vector<TaskPtr>& removed);

  private:
    struct Stamp {
        int64_t sec = -1;
        int32_t nsec = 0;
        int64_t size = -1;
        bool operator==(const Stamp&) const = default;
    };
    Stamp CurrentStamp() const;
    void Reload(bool announce);
    void Adopt(ProgramState& fresh);

    ProgramState& state_;
    UserInterface& ui_;
    const std::string path_;
    Stamp stamp_;
    bool aside_ = false;
};

}  // namespace twinfold::cli
