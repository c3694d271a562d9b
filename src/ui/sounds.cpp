/*
 * Finds canberra-gtk-play once. Each Play starts it detached with a sound id, and beeps through
 * the toolkit if the player is missing or will not start.
 */
#include "ui/sounds.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>

namespace twinfold::ui {

DesktopSoundPlayer::DesktopSoundPlayer()
    : player_(QStandardPaths::findExecutable("canberra-gtk-play")) {}

void DesktopSoundPlayer::Play(SoundKind kind) {
    if (!player_.isEmpty()) {
        const QString id = kind == SoundKind::Exclamation ? "dialog-warning" : "dialog-information";
        if (QProcess::startDetached(player_, {"-i", id})) return;
    }
    QApplication::beep();
}

}  // namespace twinfold::ui
