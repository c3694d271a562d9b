#pragma once
// Boxes that answer Yes by themselves and sounds that make none, for the window's tests and
// benchmarks: nothing may wait for a person there.

#include "ui/message_box.h"
#include "ui/sounds.h"

namespace twinfold::testing {

class SilentBoxes final : public ui::BoxPresenter {
  public:
    ui::BoxAnswer Show(const ui::BoxRequest&) override { return ui::BoxAnswer::Yes; }
    void SetButtonTexts(const ui::ButtonTexts&) override {}
};

class SilentSounds final : public ui::SoundPlayer {
  public:
    void Play(ui::SoundKind) override {}
};

}  // namespace twinfold::testing
