/*
 * Keeps one window per data file: the start that claims the file's lock listens on a local socket,
 * and a later start sends it a line asking it to come forward. Claim's result tells the caller
 * whether it is first, second, or alone because the lock could not be taken.
 */
#include "ui/single_window.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace twinfold::ui {

namespace {

constexpr char kComeForward[] = "come-forward\n";

}  // namespace

// The name joins the runtime folder, or the temp folder, with the first 24 hex digits of the
// SHA-256 of the lock path, so each data file gets its own socket.
QString SingleWindow::SocketName(const std::string& dataFile) {
    const QByteArray place = QByteArray::fromStdString(WindowLockPath(dataFile));
    const QString digest =
        QCryptographicHash::hash(place, QCryptographicHash::Sha256).toHex().left(24);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + "/velmor-twinfold-" + digest;
}

SingleWindow::Start SingleWindow::Claim(const std::string& dataFile, int waitMs) {
    const QString name = SocketName(dataFile);
    switch (claim_.Claim(dataFile)) {
        case WindowClaim::Result::Claimed:
            // Holding the lock, no other window can be listening: a socket left by a crash goes.
            QLocalServer::removeServer(name);
            // UserAccessOption restricts connections to the same user.
            server_.setSocketOptions(QLocalServer::UserAccessOption);
            server_.listen(name);
            connect(&server_, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket* peer = server_.nextPendingConnection()) {
                    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                        // ComeForward is raised only when a read contains a newline.
                        if (peer->readAll().contains('\n')) emit ComeForward();
                    });
                }
            });
            return Start::First;
        case WindowClaim::Result::Failed:
            return Start::Alone;
        case WindowClaim::Result::HeldByAnother:
            break;
    }
    // The first window may still be starting and not yet listening.
    QElapsedTimer waited;
    waited.start();
    // Tries every 100 ms until waitMs has passed; each try may wait 500 ms, so the loop can
    // overrun waitMs. Second is returned even if no try connected.
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(kComeForward);
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            break;
        }
        QThread::msleep(100);
    } while (waited.elapsed() < waitMs);
    return Start::Second;
}

}  // namespace twinfold::ui
