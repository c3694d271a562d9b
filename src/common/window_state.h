#pragma once
// The bits of the main window's layout that survive a restart through the data file.

#include <cstdint>
#include <string>

namespace twinfold {

struct WindowState {
    // Width in pixels of the left folder pane Panel_Copy1 (500 at design time). The window's
    // own resize handler overrides it on the next size change.
    int32_t PanelCopy1Width = 500;
    // Trimmed texts of the two panes' path fields, Edit_CopyBtn1 (left) and Edit_CopyBtn2.
    std::string EditCopyBtn1;
    std::string EditCopyBtn2;
    // The page the main window shows now; the window keeps it current, the save writes it.
    uint8_t ActivePageIndex = 0;
    // The page read from the data file, shown at the first paint.
    uint8_t SavedPageIndex = 1;  // a first start opens on the tasks page
};

}  // namespace twinfold
