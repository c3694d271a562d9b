/*
 * Shows the program's help. OpenHelp chooses Russian or English and tries help files on disk
 * through the caller's opener. When none opens, it shows a HelpDialog that reads the HTML pages
 * compiled into the Qt resources, which EnsureUiResources registers once. The file also builds the
 * pages of the other programs.
 */
#include "ui/help.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/places.h"

// Q_INIT_RESOURCE has to be invoked outside any namespace, which is why this wrapper sits above
// twinfold::ui.
static void InitUiResources() {
    Q_INIT_RESOURCE(ui);
}

namespace twinfold::ui {

void EnsureUiResources() {
    // A function-local static runs its initialiser once, thread-safely, so repeated calls do
    // nothing.
    static const bool done = (InitUiResources(), true);
    (void)done;
}

QUrl OtherProgramPage(int number) {
    return QUrl(QString("https://velmor.example/programs/%1").arg(number));
}

// Only an exact "ru" matches; "ru_RU" or an empty string gives English.
bool HelpInRussian(const QString& language) {
    return language == QLatin1String("ru");
}

HelpDialog::HelpDialog(bool russian, QWidget* parent) : QDialog(parent) {
    // The resources are registered before setSource reads the qrc: pages.
    EnsureUiResources();
    setObjectName("HelpDialog");
    setWindowTitle(russian ? QString::fromUtf8("Velmor Twinfold — справка")
                           : QString("Velmor Twinfold — help"));
    auto* browser = new QTextBrowser(this);
    browser->setObjectName("HelpBrowser");
    browser->setOpenExternalLinks(true);
    browser->setSource(QUrl(russian ? "qrc:/help/index.html" : "qrc:/help/index.en.html"));
    browser->setAccessibleName(windowTitle());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(buttons);
    resize(760, 640);
}

HelpShown OpenHelp(QWidget* parent, const QString& folder, const UrlOpener& open,
                   const QString& language) {
    const bool russian = HelpInRussian(language);
    // A help file beside the program wins, then the one an installed copy ships.
    const QString installed = QString::fromStdString(platform::InstalledDataDir()) +
                              (russian ? "/help/index.html" : "/help/index.en.html");
    QStringList files{installed};
    // Russian tries the file in `folder` first and then the installed page; English tries only the
    // installed page. A file counts only if it exists and the opener returns true, so a null
    // opener always leads to the built-in dialog.
    if (russian) files.prepend(QDir(folder).filePath(kHelpFileName));
    for (const QString& path : files) {
        const QFileInfo file(path);
        if (file.isFile() && open && open(QUrl::fromLocalFile(file.absoluteFilePath())))
            return HelpShown::HelpFile;
    }
    auto* dialog = new HelpDialog(russian, parent);
    // The dialog is non-modal and frees itself on close, so repeated calls don't pile up hidden
    // dialogs under the parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return HelpShown::BuiltIn;
}

}  // namespace twinfold::ui
