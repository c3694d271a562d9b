// The folder panes on the offscreen platform: the bar, the lazy trees, the path fields, the
// buttons and drops started into a real run.

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "common/language_table.h"
#include "driver_runs.h"
#include "panes/pane_sync.h"
#include "platform/clock.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"
#include "ui/folder_panes.h"
#include "ui/folder_picker.h"
#include "ui/message_box.h"
#include "ui/toolkit_translations.h"

using namespace twinfold;
using namespace twinfold::ui;

namespace {

// Children of a folder are read only when it opens, so callers expand each parent before finding a
// node below it.
QModelIndex Find(FolderPane& pane, const std::string& path) {
    return pane.Model().IndexOf(panes::FindNodeByPath(pane.Nodes(), path));
}

// Scrolling first keeps the row inside the viewport; without it, the visual rectangle of a row off
// screen gives a point the click would miss. The click lands on the row's centre with no modifier
// keys.
void Click(FolderPane& pane, const QModelIndex& index, Qt::MouseButton button) {
    FolderTreeView& view = pane.Tree();
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), button, {}, view.visualRect(index).center());
}

// Counts how often a widget of the name shows, and whether one is showing.
class ShowWatcher : public QObject {
  public:
    // The filter sits on the application rather than on one widget, so it also sees Show events of
    // top-level boxes created later. The destructor takes it off again, so no filter outlives the
    // watcher.
    explicit ShowWatcher(const char* name) : name_(name) { qApp->installEventFilter(this); }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }
    // Show events seen while the watcher lives. Tests compare this before and after work to prove
    // a box appeared once or not at all.
    int shows = 0;
    // Checks only the current top-level widgets by object name and visibility, unlike shows, which
    // counts past events.
    bool Showing() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name_ && w->isVisible()) return true;
        return false;
    }

  protected:
    // Returning false lets every event reach its target; the filter only counts.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show && object->objectName() == name_) ++shows;
        return false;
    }

  private:
    QString name_;
};

// With TWINFOLD_SCREENSHOTS=dir the widget is written there as name.png.
void Shot(QWidget& widget, const char* name) {
    // An unset or empty variable makes the helper return at once, so normal runs write nothing.
    const QString dir = qEnvironmentVariable("TWINFOLD_SCREENSHOTS");
    if (dir.isEmpty()) return;
    // mkpath creates any missing parent folders. A failed save fails the running test, but the
    // caller goes on, because QVERIFY only returns from this helper.
    QDir().mkpath(dir);
    QVERIFY(widget.grab().save(dir + "/" + name + ".png"));
}

}  // namespace

// QTest::qExec runs each private slot as one test. Each slot builds its own Fixture, so no
// folders, state or hooks carry from one test to the next.
class FolderPanesTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are built in declaration order, so dir, state and ui exist before panes takes
        // state and ui.
        testing::TempDir dir;
        ProgramState state;
        testing::RecordingUserInterface ui;
        FolderPanes panes{state, ui};
        QWidget window;

        // The window puts both panes side by side and is shown, so the trees have real geometry
        // for visualRect, scrolling and mouse clicks.
        Fixture() {
            auto* layout = new QHBoxLayout(&window);
            layout->addWidget(&panes.Left());
            layout->addWidget(&panes.Right());
            window.resize(900, 500);
            window.show();
        }
        // Each name becomes a Volume root under the temporary folder, in the given order, and the
        // list goes to FillDrives as the top level of the trees.
        void Roots(const std::vector<std::string>& names) {
            std::vector<panes::DriveRoot> roots;
            for (const auto& name : names)
                roots.push_back({dir.Path(name), panes::NodeKind::Volume});
            panes.FillDrives(roots);
        }
    };

  private slots:
    // Checks the fixed bar size, the default Russian hint and accessible name on both panes, and
    // the object names the state fields follow.
    void barAndNames() {
        Fixture f;
        for (FolderPane* pane : {&f.panes.Left(), &f.panes.Right()}) {
            QCOMPARE(pane->ChooseButton().size(), QSize(34, 34));
            QCOMPARE(pane->SyncButton().size(), QSize(34, 34));
            QCOMPARE(pane->ChooseButton().toolTip(), QString::fromUtf8(" Выбор папки "));
            QCOMPARE(pane->SyncButton().accessibleName(), QString::fromUtf8("Синхронизировать"));
            QVERIFY(!pane->Field().accessibleName().isEmpty());
            QVERIFY(!pane->Tree().accessibleName().isEmpty());
        }
        QCOMPARE(f.panes.Left().Field().objectName(), QString("Edit_CopyBtn1"));
        QCOMPARE(f.panes.Right().SyncButton().objectName(), QString("Button_Copy2"));
        // The hints follow the language through the shared mapping of rows to controls.
        std::vector<std::function<void(const std::vector<std::string>&)>> targets(
            kLanguageApplySteps.size());
        // The vector is sized to every language step, so any StepIndex is a valid slot, and
        // AddLanguageTargets fills the slots it handles.
        f.panes.AddLanguageTargets(targets);
        const size_t choose = StepIndex(LanguageStep::ChooseFolder);
        const size_t sync = StepIndex(LanguageStep::Synchronise);
        // Pins the table rows the two steps read, 29 and 41, so a shifted language table fails
        // here.
        QCOMPARE(kLanguageApplySteps[choose].firstRow, 29);
        QCOMPARE(kLanguageApplySteps[sync].firstRow, 41);
        // One row's text reaches both panes: the right pane's choose hint is checked, and so is
        // the left pane's sync name. The hint is padded with one space on each side, so "Choose a
        // folder" becomes " Choose a folder ".
        targets[choose]({"Choose a folder"});
        targets[sync]({"Synchronise"});
        QCOMPARE(f.panes.Right().ChooseButton().toolTip(), QString(" Choose a folder "));
        QCOMPARE(f.panes.Left().SyncButton().accessibleName(), QString("Synchronise"));
    }

    void lazyFillAndPathWriting() {
        Fixture f;
        f.dir.MakeFolder("vol/a/deep");
        f.dir.MakeFolder("vol/b");
        const std::string odd = std::string("odd\xfe");
        f.dir.MakeFolder("vol/" + odd);
        f.Roots({"vol"});
        FolderPane& left = f.panes.Left();
        const QModelIndex vol = Find(left, f.dir.Path("vol"));
        // The model reports that the folder can open, yet lists no rows until it is expanded.
        QVERIFY(left.Model().hasChildren(vol));
        QCOMPARE(left.Model().rowCount(vol), 0);  // nothing read before it opens
        left.Tree().expand(vol);
        // Three rows: a, b and the odd name.
        QCOMPARE(left.Model().rowCount(vol), 3);
        const QModelIndex a = Find(left, f.dir.Path("vol/a"));
        // a holds deep, so it can open; b is empty, so it shows no expander.
        QVERIFY(left.Model().hasChildren(a));
        QVERIFY(!left.Model().hasChildren(Find(left, f.dir.Path("vol/b"))));

        // A right click leaves the field; a left click writes the node's path.
        Click(left, a, Qt::RightButton);
        // The field stays empty after a right click.
        QCOMPARE(left.Field().text(), QString());
        Click(left, a, Qt::LeftButton);
        QCOMPARE(left.Field().text(), QString::fromStdString(f.dir.Path("vol/a")));
        // A left click on a node marks the program state modified and stores the path under
        // EditCopyBtn1, the name the left field carries.
        QVERIFY(f.state.Modified);
        QCOMPARE(f.state.window.EditCopyBtn1, f.dir.Path("vol/a"));

        // A name that is not UTF-8 shows escaped and keeps its bytes in the field.
        const QModelIndex oddIndex = Find(left, f.dir.Path("vol/" + odd));
        // The tree shows the stray byte as a \xFE escape instead of a broken character.
        QCOMPARE(oddIndex.data().toString(), QString("odd\\xFE"));
        Click(left, oddIndex, Qt::LeftButton);
        // The field shows the escaped text, while FieldPath gives back the folder's real bytes, so
        // a later run opens the folder that really exists.
        QCOMPARE(left.Field().text(), QString::fromStdString(f.dir.Path("vol/odd\\xFE")));
        QCOMPARE(left.FieldPath(), f.dir.Path("vol/" + odd));
        // FieldPath returns typed text as it stands, spaces included. The stored window state
        // keeps the trimmed "typed".
        left.Field().setText(" typed ");
        QCOMPARE(left.FieldPath(), std::string(" typed "));
        QCOMPARE(f.state.window.EditCopyBtn1, std::string("typed"));
    }

    void selectionStaysAmongSiblings() {
        Fixture f;
        f.dir.MakeFolder("vol/a/inner");
        f.dir.MakeFolder("vol/b");
        f.Roots({"vol"});
        FolderPane& left = f.panes.Left();
        left.Tree().expand(Find(left, f.dir.Path("vol")));
        left.Tree().expand(Find(left, f.dir.Path("vol/a")));
        const QModelIndex inner = Find(left, f.dir.Path("vol/a/inner"));
        const QModelIndex a = Find(left, f.dir.Path("vol/a"));
        const QModelIndex b = Find(left, f.dir.Path("vol/b"));
        // A plain click selects a. A Ctrl-click on its sibling b adds b, which gives two nodes.
        Click(left, a, Qt::LeftButton);
        QTest::mouseClick(left.Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                          left.Tree().visualRect(b).center());
        QCOMPARE(left.Tree().SelectedNodes().size(), size_t(2));
        // A Ctrl-click on inner, a child of a, does not extend the selection. It replaces the
        // selection, leaving only inner.
        QTest::mouseClick(left.Tree().viewport(), Qt::LeftButton, Qt::ControlModifier,
                          left.Tree().visualRect(inner).center());
        const auto selected = left.Tree().SelectedNodes();
        QCOMPARE(selected.size(), size_t(1));
        QCOMPARE(selected[0]->name, std::string("inner"));
    }

    void chooseFolderKeepsTheFieldWhenCancelled() {
        Fixture f;
        f.dir.MakeFolder("picked");
        QString offered = "unset";
        // pickFolder stands in for the dialog. It records the folder offered as the start, and an
        // empty return means cancel.
        f.panes.pickFolder = [&](const QString&, const QString& start) {
            offered = start;
            return QString();
        };
        // Setting the field marks the state modified, so the flag is reset to show that a cancel
        // leaves it untouched.
        f.panes.Left().SetFieldPath("/before");
        f.state.Modified = false;
        f.panes.ChooseFolder(f.panes.Left());
        QCOMPARE(f.panes.Left().Field().text(), QString("/before"));
        QVERIFY(!f.state.Modified);
        // Each ChooseFolder call adds one beep, whether cancelled or not: 1 here, 3 after three
        // calls, and 4 after four.
        QCOMPARE(f.ui.beeps, 1);
        f.panes.pickFolder = [&](const QString&, const QString& start) {
            offered = start;
            return QString::fromStdString(f.dir.Path("picked"));
        };
        f.panes.ChooseFolder(f.panes.Right());
        QCOMPARE(f.panes.Right().FieldPath(), f.dir.Path("picked"));
        QVERIFY(f.state.Modified);
        // "/before" does not exist, so the start falls back to the last choice, the picked folder
        // from the right pane's run.
        f.panes.ChooseFolder(f.panes.Left());  // opens where the last choice was
        QCOMPARE(offered, QString::fromStdString(f.dir.Path("picked")));
        QCOMPARE(f.ui.beeps, 3);
        // The task editor's fields share the dialog and where it was left.
        QLineEdit editorField("old");
        f.panes.pickFolder = [&](const QString&, const QString& start) {
            offered = start;
            return QString();
        };
        // A plain QLineEdit from the editor goes through the same call. Its missing "old" text
        // also falls back to the remembered folder, and a cancel keeps the text.
        f.panes.ChooseFolder(editorField);
        QCOMPARE(editorField.text(), QString("old"));
        QCOMPARE(offered, QString::fromStdString(f.dir.Path("picked")));
        QCOMPARE(f.ui.beeps, 4);
    }

    // Only F and L are created. "gone" and "gone too" name missing folders, and an empty string
    // stays empty.
    void pickerStartFolder_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("opens");  // "field", "last" or "home"
        QTest::newRow("the field's folder") << "F"
                                            << "L"
                                            << "field";
        QTest::newRow("a missing field: the last choice") << "gone"
                                                          << "L"
                                                          << "last";
        QTest::newRow("an empty field: the last choice") << ""
                                                         << "L"
                                                         << "last";
        QTest::newRow("nothing there: home") << "gone"
                                             << "gone too"
                                             << "home";
        QTest::newRow("nothing at all: home") << ""
                                              << ""
                                              << "home";
    }
    // Each data row checks the order of choice: the field's folder if it exists, then the last
    // choice if that exists, otherwise the home folder given.
    void pickerStartFolder() {
        QFETCH(QString, field);
        QFETCH(QString, last);
        QFETCH(QString, opens);
        testing::TempDir dir;
        dir.MakeFolder("F");
        dir.MakeFolder("L");
        auto path = [&](const QString& name) {
            // An empty name stays empty instead of becoming the temporary folder itself, so the
            // empty rows really pass empty strings.
            return name.isEmpty() ? name : QString::fromStdString(dir.Path(name.toStdString()));
        };
        // For example, the row with "gone" and "L" expects the full path of L, because the field's
        // folder is missing and L exists.
        const QString expected = opens == "home" ? "/home/u" : path(opens == "field" ? "F" : "L");
        QCOMPARE(PickerStartFolder(path(field), path(last), "/home/u"), expected);
    }

    // The real dialog: it opens on the field's folder, lists the trees' top level (home and
    // every mounted drive) in its side bar and speaks the language in force.
    void folderDialogShowsTheDrives() {
        // With both variables cleared, DesktopOffersFolderDialog must report false, and the test
        // then finds a QFileDialog it can inspect.
        qunsetenv("QT_QPA_PLATFORMTHEME");
        qunsetenv("KDE_FULL_SESSION");
        QVERIFY(!DesktopOffersFolderDialog());
        Fixture f;
        f.dir.MakeFolder("home");
        f.dir.MakeFolder("stick/photos");
        std::vector<panes::DriveRoot> roots{{f.dir.Path("home"), panes::NodeKind::Home},
                                            {f.dir.Path("stick"), panes::NodeKind::Volume}};
        f.panes.FillDrives(roots);
        // A null pickFolder makes ChooseFolder open the real dialog instead of a hook.
        f.panes.pickFolder = nullptr;
        // The translations object lives until the end of the test, so the Russian texts stay in
        // force while the dialog is open.
        ToolkitTranslations russian;
        russian.Apply("ru");
        QList<QUrl> sideBar;
        QString directory, cancel, folderType;
        // ChooseFolder blocks in the modal dialog's loop, so a zero timer fires inside that loop.
        // It reads the side bar, the folder, the type name and the cancel label, then rejects the
        // dialog the way a cancel would.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            sideBar = dialog->sidebarUrls();
            directory = dialog->directory().absolutePath();
            // The type column names a folder in the language in force.
            if (dialog->iconProvider() != nullptr)
                folderType = dialog->iconProvider()->type(QFileInfo(directory));
            if (auto* box = dialog->findChild<QDialogButtonBox*>())
                cancel = box->button(QDialogButtonBox::Cancel)->text();
            dialog->reject();
        });
        QLineEdit field(QString::fromStdString(f.dir.Path("stick/photos")));
        f.panes.ChooseFolder(field);
        // The side bar holds exactly the two roots, in the order FillDrives received them.
        QCOMPARE(sideBar,
                 (QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(roots[0].path)),
                              QUrl::fromLocalFile(QString::fromStdString(roots[1].path))}));
        // stick/photos exists, so the dialog opens on the field's own folder.
        QCOMPARE(directory, field.text());
        // The cancel button and the folder type both come from the Russian toolkit translations.
        QCOMPARE(cancel, QString("Отмена"));
        QCOMPARE(folderType, QString("Папка"));
        // A real dialog that is rejected still counts one beep.
        QCOMPARE(f.ui.beeps, 1);
    }

    // The drop and the button go through the real driver: the mirror folder is made.
    void dropAndButtonRunThroughTheDriver() {
        Fixture f;
        f.dir.WriteFile("L/photos/one.jpg", "1");
        f.dir.MakeFolder("R/backup");
        f.Roots({"L", "R"});
        // DriverRuns puts a real run driver on the real disk. SetRuns sends drops and sync buttons
        // through it until the test sets it back to null.
        testing::DriverRuns driven(f.state, f.ui);
        f.panes.SetRuns(&driven.runs);
        FolderPane& left = f.panes.Left();
        FolderPane& right = f.panes.Right();
        left.Tree().expand(Find(left, f.dir.Path("L")));
        right.Tree().expand(Find(right, f.dir.Path("R")));
        right.Tree().collapse(Find(right, f.dir.Path("R")));
        right.Tree().expand(Find(right, f.dir.Path("R")));
        // The click writes L/photos into the left field, which makes it the drop's source.
        Click(left, Find(left, f.dir.Path("L/photos")), Qt::LeftButton);

        // A drop beside the nodes does nothing.
        f.panes.Drop(right, nullptr);
        QTest::qWait(0);
        QVERIFY(f.ui.confirmations.empty());

        panes::FolderNode* backup = panes::FindNodeByPath(right.Nodes(), f.dir.Path("R/backup"));
        f.panes.Drop(right, backup);
        // The pair's question, then the driver's summary of the work.
        QTRY_COMPARE(f.ui.confirmations.size(), size_t(2));
        QVERIFY(QString::fromStdString(f.ui.confirmations[0])
                    .contains(QString::fromStdString(f.dir.Path("L/photos") + "  ->  " +
                                                     f.dir.Path("R/backup"))));
        // The source folder is mirrored under the target by its own name, so R/backup gains
        // photos/one.jpg.
        QCOMPARE(testing::TempDir::ReadFile(f.dir.Path("R/backup/photos/one.jpg")),
                 std::string("1"));
        // After the drop, each field holds its side of the pair.
        QCOMPARE(right.FieldPath(), f.dir.Path("R/backup"));
        QCOMPARE(left.FieldPath(), f.dir.Path("L/photos"));
        // The new mirror folder shows under the closed target.
        QVERIFY(panes::FindNodeByPath(right.Nodes(), f.dir.Path("R/backup/photos")));

        // The right pane's button with an empty left field: nothing, no question.
        left.Field().clear();
        // With the left field empty, the right button asks nothing, and the count stays at 2.
        QTest::mouseClick(&right.SyncButton(), Qt::LeftButton);
        QCOMPARE(f.ui.confirmations.size(), size_t(2));
        // With both fields: one question, one run.
        f.dir.WriteFile("R/backup/photos/two.jpg", "2");
        left.SetFieldPath(f.dir.Path("L"));
        right.SetFieldPath(f.dir.Path("R/backup/photos"));
        f.ui.confirmAnswer = true;
        // The right pane's button makes its own field the source. R/backup/photos is mirrored into
        // L under its last name, which gives L/photos, where two.jpg must now appear.
        QTest::mouseClick(&right.SyncButton(), Qt::LeftButton);
        QCOMPARE(f.ui.confirmations.size(), size_t(4));
        // The question names where the mirror really goes, whichever way the pair was made.
        QVERIFY(QString::fromStdString(f.ui.confirmations[2])
                    .contains(QString::fromStdString(f.dir.Path("R/backup/photos") + "  ->  " +
                                                     f.dir.Path("L/photos"))));
        QVERIFY(testing::TempDir::Exists(f.dir.Path("L/photos/two.jpg")));
        // RememberSyncs is off, so no task is stored.
        QVERIFY(f.state.TaskList.empty());  // RememberSyncs is off
        // Detaching before the block ends leaves no pointer to the driver once driven is
        // destroyed.
        f.panes.SetRuns(nullptr);
    }

    void menuEntriesAndTheirLanguage() {
        Fixture f;
        QStringList names;
        for (QAction* action : f.panes.Menu().actions())
            if (!action->isSeparator()) names << action->objectName();
        // The object names, in menu order with separators skipped; fourteen entries.
        QCOMPARE(names, (QStringList{"PMT_PauseZadanVse", "PMT_PrervZadanVse", "PMT_SozdatPapka",
                                     "PMT_PerenamPapka", "PMT_PeremestPapka", "PMT_UdalPapka",
                                     "PMT_PoschitPapka", "PMT_OchistPapka", "PMT_PredVersii",
                                     "PMT_PokCopySkrytiPap", "PMT_CopyOnlyFiles",
                                     "PMT_CopyRandonFiles", "PMT_NeUdal", "PMT_ZapomnSync"}));
        // Every entry other than a separator already has a text before any language is applied.
        for (QAction* action : f.panes.Menu().actions())
            QVERIFY(action->isSeparator() || !action->text().isEmpty());
        // The menu's rows keep the targets other controls already had.
        std::vector<std::function<void(const std::vector<std::string>&)>> targets(
            kLanguageApplySteps.size());
        int before = 0;
        const size_t onlyFiles = StepIndex(LanguageStep::CopyOnlyFiles);
        // A target set before AddLanguageTargets still runs afterwards, once, alongside the menu's
        // own update, so the panes add to existing targets instead of replacing them.
        targets[onlyFiles] = [&](const std::vector<std::string>&) { ++before; };
        f.panes.AddLanguageTargets(targets);
        targets[onlyFiles]({"Copy only files"});
        targets[StepIndex(LanguageStep::DeleteFolder)]({"Delete"});
        QCOMPARE(before, 1);
        QCOMPARE(f.panes.Menu().findChild<QAction*>("PMT_CopyOnlyFiles")->text(),
                 QString("Copy only files"));
        QCOMPARE(f.panes.Menu().findChild<QAction*>("PMT_UdalPapka")->text(), QString("Delete"));
        // The check marks show the settings; a click changes the setting through the window.
        f.state.settings.IncludeHidden = false;
        std::vector<std::pair<SettingsPage::MenuSetting, bool>> toggled;
        f.panes.menuHooks.settingToggled = [&](SettingsPage::MenuSetting which, bool on) {
            toggled.emplace_back(which, on);
        };
        f.panes.PrepareMenu(f.panes.Left());
        QAction* hidden = f.panes.Menu().findChild<QAction*>("PMT_PokCopySkrytiPap");
        QVERIFY(!hidden->isChecked());
        QVERIFY(toggled.empty());
        hidden->trigger();
        QCOMPARE(toggled.size(), size_t(1));
        QVERIFY(toggled[0].second);
        // Rename, move and delete wait while a run holds the main thread.
        f.state.RunCommandsEnabled = false;
        f.panes.PrepareMenu(f.panes.Left());
        QVERIFY(!f.panes.Menu().findChild<QAction*>("PMT_UdalPapka")->isEnabled());
        QVERIFY(f.panes.Menu().findChild<QAction*>("PMT_SozdatPapka")->isEnabled());
        // The previous versions of the pair the pane's synchronise button would run.
        std::pair<std::string, std::string> shown;
        f.panes.menuHooks.showVersions = [&](const std::string& source,
                                             const std::string& destination) {
            shown = {source, destination};
        };
        f.panes.Left().SetFieldPath(f.dir.Path("L"));
        f.panes.Right().SetFieldPath(f.dir.Path("R"));
        // Preparing the menu for the right pane makes the right field the source and the left
        // field the destination, the same pair the right sync button would run.
        f.panes.PrepareMenu(f.panes.Right());
        f.panes.Menu().findChild<QAction*>("PMT_PredVersii")->trigger();
        QCOMPARE(shown.first, f.dir.Path("R"));
        QCOMPARE(shown.second, f.dir.Path("L"));
    }

    // Del acts on the tree with the keyboard focus, whatever lies under the pointer.
    void shortcutsActOnTheFocusedTree() {
        Fixture f;
        f.dir.MakeFolder("L/doomed");
        f.dir.MakeFolder("R/safe");
        f.Roots({"L", "R"});
        FolderPane& left = f.panes.Left();
        FolderPane& right = f.panes.Right();
        left.Tree().expand(Find(left, f.dir.Path("L")));
        right.Tree().expand(Find(right, f.dir.Path("R")));
        Click(left, Find(left, f.dir.Path("L/doomed")), Qt::LeftButton);
        Click(right, Find(right, f.dir.Path("R/safe")), Qt::LeftButton);
        // Focus is on the left tree while the pointer rests over the right one, so the key must
        // follow focus, not the pointer.
        left.Tree().setFocus();
        QTest::mouseMove(right.Tree().viewport(), right.Tree().viewport()->rect().center());
        // With UseRecycleBin off, a yes removes the folder from disk, and the question ends with
        // the folder's name and " ?".
        f.state.settings.UseRecycleBin = false;
        f.ui.confirmAnswer = true;
        QTest::keyClick(&left.Tree(), Qt::Key_Delete);
        QCOMPARE(f.ui.confirmations.size(), size_t(1));
        QVERIFY(QString::fromStdString(f.ui.confirmations[0]).endsWith("doomed ?"));
        QVERIFY(!testing::TempDir::Exists(f.dir.Path("L/doomed")));
        QVERIFY(testing::TempDir::Exists(f.dir.Path("R/safe")));
        QCOMPARE(left.Field().text(), QString());

        // No still empties the selection and the own field.
        f.ui.confirmAnswer = false;
        right.Tree().setFocus();
        QTest::keyClick(&right.Tree(), Qt::Key_Delete);
        QVERIFY(testing::TempDir::Exists(f.dir.Path("R/safe")));
        QVERIFY(right.Tree().SelectedNodes().empty());
        QCOMPARE(right.Field().text(), QString());

        // F7 creates under the focused tree's selection, named through the text entry.
        f.panes.input = [](const QString&, const QString&, const QString&) { return " made "; };
        Click(right, Find(right, f.dir.Path("R/safe")), Qt::LeftButton);
        QTest::keyClick(&right.Tree(), Qt::Key_F7);
        QVERIFY(testing::TempDir::Exists(f.dir.Path("R/safe/made")));
        QVERIFY(panes::FindNodeByPath(right.Nodes(), f.dir.Path("R/safe/made")));
    }
    // Long work shows a running bar under the operation's caption until it is done; short work
    // finishes before the box would show.
    void longWorkShowsABusyBoxUntilDone() {
        Fixture f;
        ShowWatcher watcher("FolderOpsBusy");
        // A zero delay makes the box show as soon as the work starts.
        f.panes.busyDelayMs = 0;
        std::atomic<bool> release{false};
        bool seenWhileWorking = false;
        QTimer poll;
        // RunOffMain keeps the main event loop turning while it waits, so this timer runs during
        // the work. Once the box shows, it checks the caption, an indefinite bar (maximum 0) and
        // the disabled pane, and only then releases the worker.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!watcher.Showing()) return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "FolderOpsBusy" && w->isVisible()) {
                    seenWhileWorking = w->windowTitle() == "Удалить" &&
                                       w->findChild<QProgressBar*>()->maximum() == 0 &&
                                       !f.panes.Left().isEnabled();
                    Shot(*w, "busy_box");
                }
            release = true;
        });
        poll.start(0);
        // The worker spins until release is set. release is atomic because the main thread writes
        // it while the worker reads it.
        f.panes.RunOffMain("Удалить", [&] {
            while (!release) std::this_thread::yield();
        });
        poll.stop();
        QVERIFY(seenWhileWorking);
        // When RunOffMain returns, the box is gone, the pane is enabled again, and the box was
        // shown exactly once.
        QVERIFY(!watcher.Showing());
        QVERIFY(f.panes.Left().isEnabled());
        QCOMPARE(watcher.shows, 1);

        // With a 60000 ms delay, empty work ends long before the box would show, so the count
        // stays at 1.
        f.panes.busyDelayMs = 60000;
        f.panes.RunOffMain("Посчитать", [] {});
        QCOMPARE(watcher.shows, 1);
    }

    // A question naming two paths keeps each line whole while it fits a fair part of the
    // screen; a longer line still wraps within the box.
    void questionLinesStayWhole() {
        const QString pair = "/home/someone/Photos/2026 summer  ->  /media/stick/backup ?";
        // The line count is the label's height at its current width divided by the font's line
        // spacing.
        auto lines = [](const QString& text) {
            MessageBoxDialog box(
                BoxRequest{"", PaddedBoxText(text), BoxPicture::Neutral, BoxButtons::YesNo},
                ButtonTextsFor(true));
            box.show();
            auto* label = box.findChild<QLabel*>("BoxText");
            return label->heightForWidth(label->width()) / label->fontMetrics().lineSpacing();
        };
        // The caption line, the blank line and the whole pair give 3 lines, so the pair is not
        // broken.
        QCOMPARE(lines(QString::fromUtf8("Запустить задание:\n\n") + pair), 3);
        // Six copies of the pair make one line too long to keep whole, so it wraps onto more
        // lines.
        QVERIFY(lines(pair.repeated(6)) > 1);
    }

    // Pictures of the panes, the menu and a drop question for a person to look at; written only
    // when TWINFOLD_SCREENSHOTS names a folder.
    void screenshots() {
        if (qEnvironmentVariableIsEmpty("TWINFOLD_SCREENSHOTS")) QSKIP("no folder for pictures");
        Fixture f;
        f.dir.MakeFolder("L/Documents/Letters");
        f.dir.MakeFolder("L/Photos/2026 summer");
        f.dir.MakeFolder("L/" + std::string("odd\xfe name"));
        f.dir.MakeFolder("R/backup/old");
        f.dir.MakeFolder("R/Backup");
        // The roots mix "/", the two temporary folders and a path under /media, so the picture
        // shows each kind of node.
        std::vector<panes::DriveRoot> roots{{"/", panes::NodeKind::Root},
                                            {f.dir.Path("L"), panes::NodeKind::Home},
                                            {f.dir.Path("R"), panes::NodeKind::Volume},
                                            {"/media/usb-stick", panes::NodeKind::Volume}};
        f.panes.FillDrives(roots);
        FolderPane& left = f.panes.Left();
        FolderPane& right = f.panes.Right();
        left.Tree().expand(Find(left, f.dir.Path("L")));
        left.Tree().expand(Find(left, f.dir.Path("L/Photos")));
        right.Tree().expand(Find(right, f.dir.Path("R")));
        right.Tree().expand(Find(right, f.dir.Path("R/backup")));
        Click(left, Find(left, f.dir.Path("L/Photos/2026 summer")), Qt::LeftButton);
        Click(right, Find(right, f.dir.Path("R/backup")), Qt::LeftButton);
        // The short waits let the window, menu and box paint before they are grabbed.
        QTest::qWait(50);
        Shot(f.window, "panes");

        f.panes.PrepareMenu(left);
        f.panes.Menu().popup(left.Tree().viewport()->mapToGlobal(QPoint(40, 40)));
        QTest::qWait(50);
        Shot(f.panes.Menu(), "context_menu");
        f.panes.Menu().hide();

        testing::DriverRuns driven(f.state, f.ui);
        f.panes.SetRuns(&driven.runs);
        // A no answer stops the drop at its question. That text is then shown in a real box for
        // the picture.
        f.ui.confirmAnswer = false;
        f.panes.Drop(right, panes::FindNodeByPath(right.Nodes(), f.dir.Path("R/backup")));
        QTRY_COMPARE(f.ui.confirmations.size(), size_t(1));
        MessageBoxDialog box(
            BoxRequest{QString::fromStdString(f.state.Language.AttentionCaption),
                       PaddedBoxText(QString::fromStdString(f.ui.confirmations[0])),
                       BoxPicture::Neutral, BoxButtons::YesNo},
            ButtonTextsFor(true));
        box.show();
        QTest::qWait(50);
        Shot(box, "drop_question");
        f.panes.SetRuns(nullptr);
    }
};

// The folder watch tests run in the same program after these.
int RunFolderWatchTests(int argc, char** argv);

// Both classes of the panes' tests in one program.
int main(int argc, char** argv) {
    // One QApplication serves both classes of tests.
    QApplication app(argc, argv);
    FolderPanesTest panes;
    const int failed = QTest::qExec(&panes, argc, argv);
    // The two failure counts are added together, so any failure in either class makes the exit
    // status nonzero.
    return failed + RunFolderWatchTests(argc, argv);
}

#include "folder_panes_test.moc"
