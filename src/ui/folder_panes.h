#pragma once
// The two folder-tree panes of the page "Синхронизация": each a path field, a folder-choice
// button and a synchronise button in a bar above a tree of the file systems and their folders.

#include <QAbstractItemModel>
#include <QFrame>
#include <QIcon>
#include <QPointer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/language_steps.h"
#include "common/program_state.h"
#include "common/user_interface.h"
#include "panes/file_system_monitor.h"
#include "panes/folder_tree.h"
#include "panes/pane_sync.h"
#include "panes/tree_changes.h"
#include "platform/unique_fd.h"
#include "ui/language_targets.h"
#include "ui/settings_page.h"

class QAction;
class QLineEdit;
class QMenu;
class QSocketNotifier;
class QToolButton;

namespace twinfold::ui {

// A FolderTree as a Qt item model; names are shown escaped where they are not UTF-8.
class FolderTreeModel final : public QAbstractItemModel, public panes::TreeObserver {
    Q_OBJECT
  public:
    explicit FolderTreeModel(panes::FolderTree& tree, QObject* parent = nullptr);
    ~FolderTreeModel() override;

    panes::FolderNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const panes::FolderNode* node) const;
    std::function<void(panes::FolderNode&)> onExpand;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex&) const override { return 1; }
    bool hasChildren(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    void BeginInsert(panes::FolderNode* parent, size_t row) override;
    void EndInsert() override { endInsertRows(); }
    void BeginRemove(panes::FolderNode* parent, size_t first, size_t last) override;
    void EndRemove() override { endRemoveRows(); }
    void Changed(panes::FolderNode& node) override;
    void Expand(panes::FolderNode& node) override;

  private:
    panes::FolderTree& tree_;
    QIcon folder_, home_, disk_, removable_;
};

class FolderTreeView final : public QTreeView {
    Q_OBJECT
  public:
    explicit FolderTreeView(QWidget* parent = nullptr);
    void SetOther(FolderTreeView* other) { other_ = other; }
    std::vector<panes::FolderNode*> SelectedNodes() const;

    // A drop from the other tree (the node under the point, null beside the nodes).
    std::function<void(panes::FolderNode* target)> onDrop;
    // A left-button press on a node.
    std::function<void(panes::FolderNode& node)> onLeftPress;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    bool FromOther(const QDropEvent* event) const;
    // Takes a drag from the other tree as a copy and refuses any other; true when taken.
    bool AcceptFromOther(QDropEvent* event) const;
    QPointer<FolderTreeView> other_;
};

// One pane: the bar and the tree.
class FolderPane final : public QFrame {
    Q_OBJECT
  public:
    explicit FolderPane(int number, QWidget* parent = nullptr);
    ~FolderPane() override;

    QLineEdit& Field() { return *field_; }
    QToolButton& ChooseButton() { return *choose_; }
    QToolButton& SyncButton() { return *sync_; }
    FolderTreeView& Tree() { return *view_; }
    panes::FolderTree& Nodes() { return nodes_; }
    FolderTreeModel& Model() { return *model_; }

    // The field's path as bytes: what a command wrote there, or the typed text.
    std::string FieldPath() const;
    void SetFieldPath(const std::string& bytes);
    void SetHints(const QString& chooseHint, const QString& syncHint);

  private:
    QLineEdit* field_;
    QToolButton* choose_;
    QToolButton* sync_;
    FolderTreeView* view_;
    panes::FolderTree nodes_;
    FolderTreeModel* model_;
    std::string writtenBytes_;
    QString writtenText_;
};

// Both panes; they receive the changes on disk of the folders they show open.
class FolderPanes final : public QObject, public panes::MonitorChangeHandler {
    Q_OBJECT
  public:
    FolderPanes(ProgramState& state, UserInterface& ui, QObject* parent = nullptr);
    ~FolderPanes() override;

    FolderPane& Left() { return *left_; }
    FolderPane& Right() { return *right_; }

    // Where runs go; none: the buttons and drops do nothing.
    void SetRuns(panes::PaneRuns* runs) { runs_ = runs; }
    void SetMonitor(panes::FolderMonitor* monitor) { monitor_ = monitor ? monitor : &nullMonitor_; }
    // Open folders are registered with this monitor, for this object's changes; none: no live
    // updates (the trees still work).
    void UseMonitor(panes::IFileSystemMonitor* monitor);
    // A change on disk, applied to both trees, each with its own half-done rename.
    void FolderChanged(const std::string& path, panes::FileChangeType kind);
    void OnFileChange(const std::string& path, panes::FileChangeType type) override {
        FolderChanged(path, type);
    }
    // Follows mounts and unmounts: new roots come at the end of both trees, vanished ones go.
    void WatchVolumes();
    // The roots a mount table offers (/proc/self/mounts text); the tests choose their own.
    std::function<std::vector<panes::DriveRoot>(const std::string& table)> rootsOfTable;
    // Reads the mount table again and brings the top level of both trees up to it.
    void MountsChanged();
    // The folder dialog (title, start folder → chosen folder, empty when cancelled).
    std::function<QString(const QString&, const QString&)> pickFolder;
    // Top-level nodes and the stored path fields, once the data file is read.
    void FillDrives(const std::vector<panes::DriveRoot>& roots);
    void FillDrives();
    // A folder the engine made: shown where its parent is.
    void FolderCreated(const std::string& path);
    // The texts of the buttons' hints: language rows 29 and 41.
    void AddLanguageTargets(std::vector<LanguageTarget>& targets);

    // The context menu's commands besides the folder operations.
    struct MenuHooks {
        std::function<void()> togglePauseAll;
        std::function<void()> abortAll;
        std::function<void(SettingsPage::MenuSetting, bool)> settingToggled;
        // The previous versions of the pair the pane's synchronise button would run
        // (this pane's folder into the other's).
        std::function<void(const std::string& source, const std::string& destination)> showVersions;
    };
    MenuHooks menuHooks;
    // The text entry (caption, prompt, default → the text, the default when cancelled).
    std::function<QString(const QString&, const QString&, const QString&)> input;

    // The folder operations on a pane's selected folders; the shortcuts act on the tree with the
    // keyboard focus, the menu on the tree it was opened over.
    enum class Op { Create, Rename, Move, Delete, Count, Clear };
    void RunOp(FolderPane& pane, Op op);
    QMenu& Menu() { return *menu_; }
    // Fills the menu's captions, check marks and enabled states for the pane it opens over.
    void PrepareMenu(FolderPane& pane);

    // The pane's synchronise button and the folder-choice button, as the buttons call them.
    void SyncFrom(FolderPane& pane);
    void ChooseFolder(FolderPane& pane);
    // The same dialog for another field (the task editor's source and destination): the field
    // receives the folder, Modified is set; a cancel leaves it. The beep follows either way.
    void ChooseFolder(QLineEdit& field);
    void Drop(FolderPane& onto, panes::FolderNode* target);
    // The folder the user picked in the shared dialog, opened on the field's folder; empty when
    // cancelled.
    QString PickFolder(QWidget* parent, const QString& field);

    // Runs long disk work on a thread of its own while the window keeps turning; past
    // busyDelayMs a small box with a running bar and the caption shows until the work is done.
    void RunOffMain(const QString& caption, const std::function<void()>& work);
    int busyDelayMs = 300;

  private:
    panes::PaneContext Context();
    FolderPane& Other(FolderPane& pane) { return &pane == left_ ? *right_ : *left_; }
    void Wire(FolderPane& pane);
    void BuildMenu();
    // Hands a chosen folder to `f`, which puts it in its place, and marks the data; beeps
    // either way.
    void ChooseInto(const QString& chosen, const std::function<void(const QString&)>& f);
    void SetMenuText(LanguageStep step, const std::string& text);

    ProgramState& state_;
    UserInterface& ui_;
    FolderPane* left_;
    FolderPane* right_;
    panes::PaneRuns* runs_ = nullptr;
    panes::NullFolderMonitor nullMonitor_;
    panes::FolderMonitor* monitor_ = &nullMonitor_;
    std::unique_ptr<panes::MonitorRegistrations> registrations_;
    std::string PendingRename1, PendingRename2;  // the old name of a rename, per tree
    std::vector<panes::DriveRoot> roots_;        // the top level as last filled
    platform::UniqueFd mountTable_;
    QSocketNotifier* mountNotifier_ = nullptr;
    QString lastChosen_;
    QMenu* menu_ = nullptr;
    FolderPane* menuPane_ = nullptr;
    std::vector<QAction*> menuActions_;  // by language step
    QAction* pauseAction_ = nullptr;
    QAction* abortAction_ = nullptr;
    QAction* opActions_[6] = {};
    QAction* hiddenAction_ = nullptr;
    QAction* onlyFilesAction_ = nullptr;
    QAction* randomAction_ = nullptr;
    QAction* noDeleteAction_ = nullptr;
    QAction* rememberAction_ = nullptr;
    QAction* versionsAction_ = nullptr;
    QString runningAllText_ = QString::fromUtf8("В работе все");
    QString chooseHint_ = QString::fromUtf8(" Выбор папки ");
    QString syncHint_ = QString::fromUtf8(" Синхронизировать ");
};

}  // namespace twinfold::ui
