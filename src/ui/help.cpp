#include "ui/help.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/places.h"

static void InitUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace twinfold::ui {

void EnsureUiResources() {
    static const bool done = (InitUiResources(), true);
    (void)done;
}

QUrl OtherProgramPage(int number) {
    return QUrl(QString("https://velmor.example/programs/%1").arg(number));
}

HelpDialog::HelpDialog(QWidget* parent) : QDialog(parent) {
    EnsureUiResources();
    setObjectName("HelpDialog");
    setWindowTitle(QString::fromUtf8("Velmor Twinfold — справка"));
    auto* browser = new QTextBrowser(this);
    browser->setObjectName("HelpBrowser");
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl("qrc:/help/index.html"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    resize(720, 600);
}

HelpShown OpenHelp(QWidget* parent, const QString& folder, const UrlOpener& open) {
    // A help file beside the program wins, then the one an installed copy ships.
    const QString installed =
        QString::fromStdString(platform::InstalledDataDir()) + "/help/index.html";
    for (const QString& path : {QDir(folder).filePath(kHelpFileName), installed}) {
        const QFileInfo file(path);
        if (file.isFile() && open && open(QUrl::fromLocalFile(file.absoluteFilePath())))
            return HelpShown::HelpFile;
    }
    auto* dialog = new HelpDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return HelpShown::BuiltIn;
}

}  // namespace twinfold::ui
