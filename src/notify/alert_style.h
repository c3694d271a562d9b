#pragma once
// The look of the pop-up window follows the skin, and its size the screen.

namespace twinfold {

enum class AlertStyle {
    Office2007Luna,
    Office2010Black,
    Office2010Silver,
    Office2010Blue,
    Office2013White,
    Windows7,
    Windows8,
    Terminal,
};

// The pop-up style that matches the skin of this index.
AlertStyle AlertStyleForSkin(int skinIndex);

struct AlertSize {
    int width = 0;
    int height = 0;
};

// A quarter of the screen's width (at least 550) and a sixth of its height (at least 160).
AlertSize AlertSizeForScreen(int screenWidth, int screenHeight);

}  // namespace twinfold
