/*
 * Maps a skin index to a pop-up style, with several indices sharing a style and every unlisted
 * index falling back to Terminal. The pop-up's size is derived from the screen.
 */
#include "notify/alert_style.h"

#include <algorithm>

namespace twinfold {

AlertStyle AlertStyleForSkin(int skinIndex) {
    switch (skinIndex) {
        case 42:
            return AlertStyle::Office2007Luna;
        case 43:
        case 45:
            return AlertStyle::Office2010Black;
        case 44:
        case 47:
            return AlertStyle::Office2010Silver;
        case 46:
            return AlertStyle::Office2010Blue;
        case 48:
        case 49:
        case 50:
        case 51:
            return AlertStyle::Office2013White;
        case 77:
            return AlertStyle::Windows7;
        case 80:
            return AlertStyle::Windows8;
        default:
            return AlertStyle::Terminal;
    }
}

AlertSize AlertSizeForScreen(int screenWidth, int screenHeight) {
    // Integer division, then a floor. A 1920×1080 screen gives 480 wide, raised to 550, and 180
    // high; a 1366×768 screen gives 341→550 and 128→160.
    return AlertSize{std::max(screenWidth / 4, 550), std::max(screenHeight / 6, 160)};
}

}  // namespace twinfold
