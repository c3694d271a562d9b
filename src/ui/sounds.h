#pragma once
// The system sounds of the program: the asterisk (a notice) and the exclamation (a warning).

#include <QString>

namespace twinfold::ui {

enum class SoundKind { Asterisk, Exclamation };

class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;
    virtual void Play(SoundKind kind) = 0;
};

// The desktop's event sound through canberra-gtk-play where it is installed, else the
// toolkit's beep. Never waits for the sound.
class DesktopSoundPlayer : public SoundPlayer {
  public:
    DesktopSoundPlayer();
    void Play(SoundKind kind) override;

  private:
    QString player_;
};

}  // namespace twinfold::ui
