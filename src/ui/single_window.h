#pragma once
// One window per data file. The first window to open a data file claims it (the window lock
// beside the file) and listens on a local socket named after it; a second window on the same
// file asks that one to come to the front and ends, so no task runs twice from two schedulers.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <string>

#include "store/data_file_locks.h"

namespace twinfold::ui {

class SingleWindow : public QObject {
    Q_OBJECT
  public:
    enum class Start {
        First,   // this window has the file
        Second,  // another window has it and was asked to come to the front: end now
        Alone,   // no lock can be made beside the file (nobody can write there): go on
    };

    // `waitMs`: how long a second window tries to reach a first one that is still starting.
    Start Claim(const std::string& dataFile, int waitMs = 5000);

    // The socket's name for a data file: in the user's runtime folder, named by a digest of the
    // file's own place.
    static QString SocketName(const std::string& dataFile);

  signals:
    // A second window asked this one to come to the front.
    void ComeForward();

  private:
    WindowClaim claim_;
    QLocalServer server_;
};

}  // namespace twinfold::ui
