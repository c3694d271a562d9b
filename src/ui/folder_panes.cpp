/*
 * Puts two folder trees side by side. Each is a FolderPane with a path field, pick and sync
 * buttons and a FolderTreeView over a FolderTreeModel, which adapts a panes::FolderTree to Qt's
 * item model and observes that tree's inserts, removals and changes. FolderPanes owns both panes
 * and one shared context menu, and wires each pane's clicks, keys, expansion and drops to the
 * panes:: operations. It hands those operations a PaneContext whose callback pumps the event loop
 * during long fills. Mount-table changes and file-system monitor notices are applied to both
 * trees, and long disk operations run on a worker thread while a nested event loop keeps the
 * window responsive.
 */
#include "ui/folder_panes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <iterator>
#include <optional>
#include <thread>

#include "common/language_steps.h"
#include "common/language_table.h"
#include "common/text_helpers.h"
#include "panes/folder_ops.h"
#include "platform/mounts.h"
#include "platform/places.h"
#include "ui/folder_picker.h"
#include "ui/pictures.h"
#include "ui/qt_text.h"
#include "versions/restore_texts.h"

namespace twinfold::ui {

namespace {

constexpr int kBarHeight = 34;
constexpr int kIndent = 19;
// The pump in Context processes events only once this many milliseconds have passed since the last
// pump: a callback at 9 ms does nothing, while one at 16 ms pumps and restarts the clock.
constexpr int kEventSliceMs = 15;  // a long fill lets the window breathe this often
// Drags carry this format with an empty payload, and a drop checks for it together with the source
// view.
const char kDragFormat[] = "application/x-velmor-twinfold-folders";
// The language steps of the context menu's entries, in the menu's order.
constexpr LanguageStep kMenuSteps[] = {
    LanguageStep::PauseAll,      LanguageStep::AbortAll,     LanguageStep::CreateFolder,
    LanguageStep::RenameFolder,  LanguageStep::MoveFolder,   LanguageStep::DeleteFolder,
    LanguageStep::CountFolder,   LanguageStep::ClearFolder,  LanguageStep::ShowHiddenMenu,
    LanguageStep::CopyOnlyFiles, LanguageStep::CopyRandomly, LanguageStep::NoDeleteMenu,
    LanguageStep::RememberSyncs,
};

// Prefers the desktop theme's named icon and falls back to the style's standard pixmap when the
// theme has none.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
    return QIcon::fromTheme(name, QApplication::style()->standardIcon(fallback));
}

// Shown while long disk work runs: the operation's caption over a running bar. It cannot be
// closed; it goes when the work is done.
class BusyBox final : public QWidget {
  public:
    // A window-modal dialog whose title bar has no close hint. The caller decides when to show and
    // hide it.
    BusyBox(QWidget* parent, const QString& caption)
        : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName("FolderOpsBusy");
        setWindowModality(Qt::WindowModal);
        setWindowTitle(caption);
        auto* bar = new QProgressBar(this);
        bar->setRange(0, 0);  // no measure of the whole: a running bar
        bar->setTextVisible(false);
        bar->setAccessibleName(caption);
        bar->setMinimumWidth(280);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(bar);
        layout->setSizeConstraint(QLayout::SetFixedSize);  // nothing to gain from resizing it
    }

  protected:
    // Ignoring the close event keeps the window manager's close or Alt+F4 from dismissing the box;
    // only hide removes it.
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Judges removable media purely by prefix. rfind at position 0 tests only the start of the string,
// so /media/usb counts and /home/media/x does not.
bool Removable(const std::string& mountPoint) {
    return mountPoint.rfind("/media/", 0) == 0 || mountPoint.rfind("/run/media/", 0) == 0 ||
           mountPoint.rfind("/mnt/", 0) == 0;
}

}  // namespace

// ---- the model -------------------------------------------------------------------------------

FolderTreeModel::FolderTreeModel(panes::FolderTree& tree, QObject* parent)
    : QAbstractItemModel(parent),
      tree_(tree),
      folder_(ThemeIcon("folder", QStyle::SP_DirIcon)),
      home_(ThemeIcon("user-home", QStyle::SP_DirHomeIcon)),
      disk_(ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon)),
      removable_(ThemeIcon("drive-removable-media", QStyle::SP_DriveFDIcon)) {
    // Registering as the tree's observer routes the tree's insert, remove, change and expand
    // notices to the view through the methods below.
    tree_.SetObserver(this);
}

FolderTreeModel::~FolderTreeModel() = default;

// Each index carries the raw FolderNode pointer as its internal pointer. An invalid index stands
// for the hidden root above the drive nodes.
panes::FolderNode* FolderTreeModel::NodeAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<panes::FolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::IndexOf(const panes::FolderNode* node) const {
    if (!node) return {};
    // The node's stored row must match its position among its siblings, or the index would point
    // at a different row.
    return createIndex(static_cast<int>(node->row), 0, const_cast<panes::FolderNode*>(node));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const panes::FolderNode* node = NodeAt(parent);
    const auto& siblings = node ? node->children : tree_.Roots();
    // Only column 0 exists. Rows out of range give an invalid index instead of reading past the
    // vector.
    if (row < 0 || column != 0 || static_cast<size_t>(row) >= siblings.size()) return {};
    return createIndex(row, 0, siblings[static_cast<size_t>(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const panes::FolderNode* node = NodeAt(child);
    return node ? IndexOf(node->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Children hang only off column 0, as Qt's tree models expect.
    if (parent.column() > 0) return 0;
    const panes::FolderNode* node = NodeAt(parent);
    return static_cast<int>(node ? node->children.size() : tree_.Roots().size());
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    const panes::FolderNode* node = NodeAt(parent);
    if (!node) return !tree_.Roots().empty();
    // hasChildren lets a folder whose children have not been read yet show an expand arrow, and
    // expanding it is what triggers the fill.
    return node->hasChildren || !node->children.empty();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const panes::FolderNode* node = NodeAt(index);
    if (!node) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return Q(panes::DisplayName(node->name));
        case Qt::ToolTipRole:
            // Only top-level nodes, whose parent is null, get their name as a tooltip.
            return node->parent ? QVariant() : Q(panes::DisplayName(node->name));
        case Qt::DecorationRole:
            switch (node->kind) {
                case panes::NodeKind::Home:
                    return home_;
                case panes::NodeKind::Root:
                    return disk_;
                case panes::NodeKind::Volume:
                    // A volume gets the removable icon by its mount prefix; every other volume
                    // gets the disk icon.
                    return Removable(node->name) ? removable_ : disk_;
                case panes::NodeKind::Folder:
                    return folder_;
            }
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Items are selectable and draggable but never editable in place; renaming goes through the
    // Rename operation.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList FolderTreeModel::mimeTypes() const {
    return {kDragFormat};
}

QMimeData* FolderTreeModel::mimeData(const QModelIndexList&) const {
    // The drop takes the folders from the other tree's selection itself.
    auto* data = new QMimeData;
    data->setData(kDragFormat, QByteArray());
    return data;
}

void FolderTreeModel::BeginInsert(panes::FolderNode* parent, size_t row) {
    beginInsertRows(IndexOf(parent), static_cast<int>(row), static_cast<int>(row));
}

void FolderTreeModel::BeginRemove(panes::FolderNode* parent, size_t first, size_t last) {
    // The range is inclusive, as beginRemoveRows takes it: first 2 and last 4 remove three rows.
    beginRemoveRows(IndexOf(parent), static_cast<int>(first), static_cast<int>(last));
}

void FolderTreeModel::Changed(panes::FolderNode& node) {
    const QModelIndex index = IndexOf(&node);
    // With a single column, the changed range is just this one index.
    emit dataChanged(index, index);
}

void FolderTreeModel::Expand(panes::FolderNode& node) {
    // Expansion asked for by the tree is forwarded through onExpand, which Wire sets to expand the
    // node in its view.
    if (onExpand) onExpand(node);
}

// ---- the tree --------------------------------------------------------------------------------

FolderTreeView::FolderTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setIndentation(kIndent);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Several rows may be selected, and the pane's selection handler then drops any row that does
    // not share the current row's parent.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Drops default to a copy, and the view accepts only the other tree's drags.
    setDefaultDropAction(Qt::CopyAction);
    setDropIndicatorShown(false);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
}

std::vector<panes::FolderNode*> FolderTreeView::SelectedNodes() const {
    std::vector<panes::FolderNode*> nodes;
    auto* m = static_cast<FolderTreeModel*>(model());
    if (!m || !selectionModel()) return nodes;
    // selectedRows gives one column-0 index per selected row, and indices without a node are
    // skipped.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (panes::FolderNode* node = m->NodeAt(index)) nodes.push_back(node);
    return nodes;
}

bool FolderTreeView::FromOther(const QDropEvent* event) const {
    // The drag must come from the partner view set by SetOther and carry the private format, so a
    // drag within one tree, or one from another program, is refused.
    return other_ && event->source() == other_.data() && event->mimeData()->hasFormat(kDragFormat);
}

bool FolderTreeView::AcceptFromOther(QDropEvent* event) const {
    if (!FromOther(event)) {
        event->ignore();
        return false;
    }
    // The action is forced to a copy, whatever modifier keys the user holds.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void FolderTreeView::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFromOther(event);
}

void FolderTreeView::dragMoveEvent(QDragMoveEvent* event) {
    // AcceptFromOther runs after the base class, so its verdict is the one that stands.
    QTreeView::dragMoveEvent(event);  // scrolls and opens nodes while hovering
    AcceptFromOther(event);
}

void FolderTreeView::dropEvent(QDropEvent* event) {
    if (!AcceptFromOther(event)) return;
    auto* m = static_cast<FolderTreeModel*>(model());
    // A drop on empty space gives a null target, which onDrop passes on as "no target node".
    panes::FolderNode* target = m->NodeAt(indexAt(event->position().toPoint()));
    if (onDrop) onDrop(target);
}

void FolderTreeView::mousePressEvent(QMouseEvent* event) {
    // The base class updates the selection first. A left press on a node then puts that node's
    // path into the pane's field through onLeftPress.
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    auto* m = static_cast<FolderTreeModel*>(model());
    if (panes::FolderNode* node = m->NodeAt(indexAt(event->position().toPoint())))
        if (onLeftPress) onLeftPress(*node);
}

// ---- one pane --------------------------------------------------------------------------------

FolderPane::FolderPane(int number, QWidget* parent) : QFrame(parent) {
    // The number, 1 or 2 as FolderPanes passes it, is appended to every object name so the two
    // panes' widgets can be told apart.
    const QString n = QString::number(number);
    setObjectName("Panel_Copy" + n);
    setMinimumWidth(100);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(kBarHeight);
    field_ = new QLineEdit(bar);
    field_->setObjectName("Edit_CopyBtn" + n);
    // Six pixels shorter than the bar, so the field fits within the button height.
    field_->setFixedHeight(kBarHeight - 6);
    choose_ = new QToolButton(bar);
    choose_->setObjectName("Button_CopyBtn" + n);
    choose_->setIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
    sync_ = new QToolButton(bar);
    sync_->setObjectName("Button_Copy" + n);
    sync_->setIcon(MenuIcon(MenuPicture::RunAll));
    for (QToolButton* b : {choose_, sync_}) {
        b->setFixedSize(kBarHeight, kBarHeight);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
    }
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    barLayout->addWidget(field_, 1);
    barLayout->addWidget(choose_);
    barLayout->addWidget(sync_);

    view_ = new FolderTreeView(this);
    view_->setObjectName("TreeView" + n);
    // The model wraps nodes_, this pane's own FolderTree, and makes itself that tree's observer.
    model_ = new FolderTreeModel(nodes_, this);
    view_->setModel(model_);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, view_, [this] {
        // Only nodes of one parent are selected together: the node just clicked decides.
        const QModelIndex anchor = view_->currentIndex();
        if (!anchor.isValid()) return;
        // Rows under another parent are gathered and deselected in one call. For example, with
        // folder A of a drive selected, ctrl-clicking folder B under the home node deselects A.
        QItemSelection strangers;
        for (const QModelIndex& index : view_->selectionModel()->selectedIndexes())
            if (index.parent() != anchor.parent()) strangers.select(index, index);
        if (!strangers.isEmpty())
            view_->selectionModel()->select(strangers, QItemSelectionModel::Deselect);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(view_, 1);
    // These default hints stay until a language's ChooseFolder and Synchronise steps replace them.
    SetHints(QString::fromUtf8(" Выбор папки "), QString::fromUtf8(" Синхронизировать "));
}

FolderPane::~FolderPane() {
    // The nodes go before the children widgets: nobody may watch them by then.
    view_->setModel(nullptr);
    nodes_.SetObserver(nullptr);
}

std::string FolderPane::FieldPath() const {
    const QString text = field_->text();
    // The field shows a display form of the raw bytes. As long as the text is unchanged since
    // SetFieldPath, the raw bytes come back, so a name that is not valid UTF-8 survives the round
    // trip. Any edit makes the typed text win, and before the first SetFieldPath writtenText_ is
    // null, so the text is used.
    if (!writtenText_.isNull() && text == writtenText_) return writtenBytes_;
    return text.toStdString();
}

void FolderPane::SetFieldPath(const std::string& bytes) {
    writtenBytes_ = bytes;
    writtenText_ = Q(panes::DisplayName(bytes));
    field_->setText(writtenText_);
}

void FolderPane::SetHints(const QString& chooseHint, const QString& syncHint) {
    choose_->setToolTip(chooseHint);
    // Accessible names use the trimmed hints, while the tooltips keep their padding.
    choose_->setAccessibleName(chooseHint.trimmed());
    sync_->setToolTip(syncHint);
    sync_->setAccessibleName(syncHint.trimmed());
    field_->setAccessibleName(chooseHint.trimmed());
    view_->setAccessibleName(chooseHint.trimmed());
}

// ---- both panes ------------------------------------------------------------------------------

FolderPanes::FolderPanes(ProgramState& state, UserInterface& ui, QObject* parent)
    : QObject(parent), state_(state), ui_(ui), left_(new FolderPane(1)), right_(new FolderPane(2)) {
    // Each tree learns its partner, so each accepts drops only from the other pane.
    left_->Tree().SetOther(&right_->Tree());
    right_->Tree().SetOther(&left_->Tree());
    BuildMenu();
    Wire(*left_);
    Wire(*right_);
    // The default root builder parses a mount-table text, keeps its volumes and adds the home
    // directory. It is a replaceable member, and both FillDrives and MountsChanged go through it.
    rootsOfTable = [](const std::string& table) {
        return panes::DriveRoots(platform::VolumesOf(platform::ParseMountTable(table)),
                                 platform::HomeDir());
    };
}

FolderPanes::~FolderPanes() = default;

void FolderPanes::Wire(FolderPane& pane) {
    FolderPane* p = &pane;
    connect(&pane.ChooseButton(), &QToolButton::clicked, this, [this, p] { ChooseFolder(*p); });
    connect(&pane.SyncButton(), &QToolButton::clicked, this, [this, p] { SyncFrom(*p); });
    // Stores the trimmed field path for this side and marks the state modified only when the value
    // really changes, so a SetFieldPath with an equal path does not count as a modification.
    connect(&pane.Field(), &QLineEdit::textChanged, this, [this, p] {
        std::string& stored = p == left_ ? state_.window.EditCopyBtn1 : state_.window.EditCopyBtn2;
        const std::string now = panes::TrimField(p->FieldPath());
        if (now != stored) {
            stored = now;
            state_.MarkModified();
        }
    });
    FolderTreeView& view = pane.Tree();
    FolderTreeModel& model = pane.Model();
    // The tree asks for expansion through the model. Expanding the node's index in the view then
    // fires the expanded signal below, which fills the node.
    model.onExpand = [&view, &model](panes::FolderNode& node) {
        view.expand(model.IndexOf(&node));
    };
    connect(&view, &QTreeView::expanded, this, [this, p](const QModelIndex& index) {
        // Expanding fills the node's children from disk, and collapsing hands the node to
        // CollapseFolderNode; each call gets a fresh Context.
        if (panes::FolderNode* node = p->Model().NodeAt(index))
            panes::FillFolderNode(p->Nodes(), Context(), *node);
    });
    connect(&view, &QTreeView::collapsed, this, [this, p](const QModelIndex& index) {
        if (panes::FolderNode* node = p->Model().NodeAt(index))
            panes::CollapseFolderNode(Context(), *node);
    });
    // A left press writes the node's raw path bytes into the field.
    view.onLeftPress = [p](panes::FolderNode& node) { p->SetFieldPath(panes::NodePath(node)); };
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&view, &QWidget::customContextMenuRequested, this, [this, p](const QPoint& at) {
        // PrepareMenu records which pane the shared menu serves and refreshes its captions,
        // enabled states and ticks before the menu pops up.
        PrepareMenu(*p);
        menu_->popup(p->Tree().viewport()->mapToGlobal(at));
    });
    // The keys act on this tree only while it has the keyboard focus.
    const std::pair<QKeySequence, Op> keys[] = {
        {QKeySequence(Qt::Key_F7), Op::Create},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), Op::Rename},
        {QKeySequence(Qt::Key_F6), Op::Move},
        {QKeySequence(Qt::Key_Delete), Op::Delete},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), Op::Clear},
    };
    for (const auto& [key, op] : keys) {
        auto* shortcut = new QShortcut(key, &view, nullptr, nullptr, Qt::WidgetShortcut);
        const Op which = op;
        connect(shortcut, &QShortcut::activated, this, [this, p, which] {
            PrepareMenu(*p);
            // PrepareMenu runs first, so the keys obey the same enabled states as the menu
            // entries. For example, Delete does nothing while RunCommandsEnabled is false.
            if (opActions_[static_cast<int>(which)]->isEnabled()) RunOp(*p, which);
        });
    }
    // The view reports only the target; Drop reads the sources from the other pane's selection.
    view.onDrop = [this, p](panes::FolderNode* target) { Drop(*p, target); };
}

panes::PaneContext FolderPanes::Context() {
    // Each context gets its own timer, shared through the shared_ptr by every copy of the pump
    // callback, so slices are measured per operation.
    auto slice = std::make_shared<QElapsedTimer>();
    slice->start();
    // Whether hidden folders are included is fixed by the setting at the moment the context is
    // made.
    return panes::PaneContext{platform::RealFileSystem(), *monitor_, state_.settings.IncludeHidden,
                              [slice] {
                                  if (slice->elapsed() < kEventSliceMs) return;
                                  QApplication::processEvents();
                                  slice->restart();
                              }};
}

void FolderPanes::FillDrives(const std::vector<panes::DriveRoot>& roots) {
    roots_ = roots;
    for (FolderPane* pane : {left_, right_}) {
        // Both trees get the same roots, which roots_ keeps for later mount diffs and for the
        // picker's side bar. The fields are then restored from the saved window state.
        pane->Nodes().Clear();
        panes::AddDriveNodes(pane->Nodes(), roots);
    }
    left_->SetFieldPath(state_.window.EditCopyBtn1);
    right_->SetFieldPath(state_.window.EditCopyBtn2);
}

void FolderPanes::FillDrives() {
    FillDrives(rootsOfTable(platform::ReadMountTable()));
}

void FolderPanes::FolderCreated(const std::string& path) {
    // A new folder is added by path to both trees, since either tree may show its parent.
    for (FolderPane* pane : {left_, right_}) panes::AddPathNode(pane->Nodes(), Context(), path);
}

void FolderPanes::UseMonitor(panes::IFileSystemMonitor* monitor) {
    // The registrations made so far were the null monitor's: the trees start without any open.
    registrations_ =
        monitor ? std::make_unique<panes::MonitorRegistrations>(*monitor, *this) : nullptr;
    // SetMonitor receives null when no monitor is given.
    SetMonitor(registrations_.get());
}

void FolderPanes::FolderChanged(const std::string& path, panes::FileChangeType kind) {
    // Each tree keeps its own pending-rename state: PendingRename1 for the left tree and
    // PendingRename2 for the right.
    panes::ApplyChangeToTree(left_->Nodes(), Context(), path, kind, PendingRename1);
    panes::ApplyChangeToTree(right_->Nodes(), Context(), path, kind, PendingRename2);
}

void FolderPanes::WatchVolumes() {
    // Only one watch is set up; a second call returns at once.
    if (mountNotifier_) return;
    mountTable_ = platform::OpenMountTableWatch();
    if (!mountTable_.valid()) return;  // the trees keep the volumes of the start
    // The table signals a change as an exceptional condition (POLLPRI), never as plain input.
    mountNotifier_ = new QSocketNotifier(mountTable_.get(), QSocketNotifier::Exception, this);
    connect(mountNotifier_, &QSocketNotifier::activated, this, [this] { MountsChanged(); });
}

void FolderPanes::MountsChanged() {
    // Reads through the watched descriptor when there is one, and otherwise reads the table
    // afresh.
    const std::string table = mountTable_.valid() ? platform::ReadMountTable(mountTable_.get())
                                                  : platform::ReadMountTable();
    std::vector<panes::DriveRoot> now = rootsOfTable(table);
    // roots_ takes the new list even when nothing differs, but the trees are touched only when the
    // diff is not empty.
    const panes::DriveRootChanges changes = panes::DiffDriveRoots(roots_, now);
    roots_ = std::move(now);
    if (changes.empty()) return;
    for (FolderPane* pane : {left_, right_})
        panes::ApplyDriveRootChanges(pane->Nodes(), Context(), changes);
}

void FolderPanes::AddLanguageTargets(std::vector<LanguageTarget>& targets) {
    // These hints also name the task editor's buttons, and the menu's rows label other controls:
    // AddTarget keeps their targets working.
    AddTarget(targets, LanguageStep::ChooseFolder, [this](const std::vector<std::string>& texts) {
        // Each hint is space-padded, and both panes receive both hints again, so whichever step
        // comes first leaves the other hint unchanged.
        chooseHint_ = Q(SpacePad(texts[0]));
        for (FolderPane* pane : {left_, right_}) pane->SetHints(chooseHint_, syncHint_);
    });
    AddTarget(targets, LanguageStep::Synchronise, [this](const std::vector<std::string>& texts) {
        syncHint_ = Q(SpacePad(texts[0]));
        for (FolderPane* pane : {left_, right_}) pane->SetHints(chooseHint_, syncHint_);
    });
    for (LanguageStep step : kMenuSteps) {
        // Each menu step only recaptions its own action, through SetMenuText.
        AddTarget(targets, step, [this, step](const std::vector<std::string>& texts) {
            SetMenuText(step, texts[0]);
        });
    }
}

void FolderPanes::BuildMenu() {
    // Parented to the left pane so it is deleted with that pane, yet it serves both panes through
    // menuPane_.
    menu_ = new QMenu(left_);
    menu_->setObjectName("PopupMenu_Copy");
    // One slot per language step, null for steps without a menu entry, indexed by StepIndex.
    menuActions_.assign(kLanguageApplySteps.size(), nullptr);
    auto add = [this](LanguageStep step, const char* name, const QIcon& icon,
                      const QKeySequence& key) {
        QAction* action = menu_->addAction(icon, QString());
        action->setObjectName(name);
        if (!key.isEmpty()) {
            // Shown in the menu; the trees' own shortcuts do the work.
            action->setShortcut(key);
            action->setShortcutContext(Qt::WidgetShortcut);
            action->setShortcutVisibleInContextMenu(true);
        }
        menuActions_[StepIndex(step)] = action;
        return action;
    };
    // Home and End are only displayed in the menu; Wire installs no QShortcut for them.
    pauseAction_ = add(LanguageStep::PauseAll, "PMT_PauseZadanVse", MenuIcon(MenuPicture::Pause),
                       QKeySequence(Qt::Key_Home));
    abortAction_ = add(LanguageStep::AbortAll, "PMT_PrervZadanVse", MenuIcon(MenuPicture::Abort),
                       QKeySequence(Qt::Key_End));
    connect(pauseAction_, &QAction::triggered, this, [this] {
        // When a hook is unset the action does nothing, and PrepareMenu also disables it.
        if (menuHooks.togglePauseAll) menuHooks.togglePauseAll();
    });
    connect(abortAction_, &QAction::triggered, this, [this] {
        if (menuHooks.abortAll) menuHooks.abortAll();
    });
    menu_->addSeparator();
    struct OpEntry {
        LanguageStep step;
        const char* name;
        const char* icon;
        QStyle::StandardPixmap fallback;
        QKeySequence key;
    };
    const OpEntry ops[] = {
        {LanguageStep::CreateFolder, "PMT_SozdatPapka", "folder-new",
         QStyle::SP_FileDialogNewFolder, Qt::Key_F7},
        {LanguageStep::RenameFolder, "PMT_PerenamPapka", "edit-rename",
         QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::SHIFT | Qt::Key_F6)},
        {LanguageStep::MoveFolder, "PMT_PeremestPapka", "go-jump", QStyle::SP_ArrowForward,
         Qt::Key_F6},
        {LanguageStep::DeleteFolder, "PMT_UdalPapka", "edit-delete", QStyle::SP_TrashIcon,
         Qt::Key_Delete},
        {LanguageStep::CountFolder, "PMT_PoschitPapka", "document-properties",
         QStyle::SP_FileDialogInfoView, QKeySequence()},
        {LanguageStep::ClearFolder, "PMT_OchistPapka", "edit-clear", QStyle::SP_DialogResetButton,
         QKeySequence(Qt::CTRL | Qt::Key_Delete)},
    };
    // Entry i becomes Op i, so ops must list the operations in the order of the Op enum: create,
    // rename, move, delete, count, clear.
    for (int i = 0; i < 6; ++i) {
        opActions_[i] =
            add(ops[i].step, ops[i].name, ThemeIcon(ops[i].icon, ops[i].fallback), ops[i].key);
        const Op op = static_cast<Op>(i);
        connect(opActions_[i], &QAction::triggered, this, [this, op] {
            // Menu clicks act on menuPane_, the pane PrepareMenu set last.
            if (menuPane_) RunOp(*menuPane_, op);
        });
    }
    // Captioned anew when the menu opens: its row lies past the window's language steps.
    versionsAction_ = menu_->addAction(QIcon(), QString::fromUtf8("Предыдущие версии…"));
    versionsAction_->setObjectName("PMT_PredVersii");
    connect(versionsAction_, &QAction::triggered, this, [this] {
        if (menuPane_ && menuHooks.showVersions)
            menuHooks.showVersions(panes::TrimField(menuPane_->FieldPath()),
                                   panes::TrimField(Other(*menuPane_).FieldPath()));
    });
    menu_->addSeparator();
    using MS = SettingsPage::MenuSetting;
    // Each tick entry is checkable. A toggle made by PrepareMenu is ignored through the userChange
    // property. A user's toggle goes to settingToggled, or sets RememberSyncs directly when there
    // is no setting.
    auto tick = [&](LanguageStep step, const char* name, std::optional<MS> setting) {
        QAction* action = add(step, name, QIcon(), {});
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, action, setting](bool on) {
            // Before PrepareMenu first runs the property is unset and reads as false, so the
            // handler ignores the change.
            if (!action->property("userChange").toBool()) return;
            if (setting) {
                if (menuHooks.settingToggled) menuHooks.settingToggled(*setting, on);
            } else {
                state_.settings.RememberSyncs = on;
            }
        });
        return action;
    };
    hiddenAction_ = tick(LanguageStep::ShowHiddenMenu, "PMT_PokCopySkrytiPap", MS::IncludeHidden);
    onlyFilesAction_ = tick(LanguageStep::CopyOnlyFiles, "PMT_CopyOnlyFiles", MS::CopyOnlyFiles);
    randomAction_ = tick(LanguageStep::CopyRandomly, "PMT_CopyRandonFiles", MS::CopyRandomly);
    noDeleteAction_ = tick(LanguageStep::NoDeleteMenu, "PMT_NeUdal", MS::NoDelete);
    rememberAction_ = tick(LanguageStep::RememberSyncs, "PMT_ZapomnSync", std::nullopt);
    // Russian until a language is applied, entry by entry of kMenuSteps.
    const char* russian[] = {"В работе все",
                             "Прервать все",
                             "Создать",
                             "Переименовать",
                             "Переместить",
                             "Удалить",
                             "Посчитать",
                             "Очистить",
                             "Показывать скрытые папки",
                             "Скопировать только файлы",
                             "Копировать файлы рандомно",
                             "Не удаляя",
                             "Запоминать синхронизации"};
    // The size check keeps the default captions aligned with kMenuSteps at compile time.
    static_assert(std::size(russian) == std::size(kMenuSteps));
    for (size_t i = 0; i < std::size(kMenuSteps); ++i) SetMenuText(kMenuSteps[i], russian[i]);
}

void FolderPanes::SetMenuText(LanguageStep step, const std::string& text) {
    // The pause caption is remembered, because PrepareMenu swaps it for the paused text and later
    // back.
    if (step == LanguageStep::PauseAll) runningAllText_ = Q(text);
    // Steps without an action have a null slot and are skipped.
    if (QAction* action = menuActions_[StepIndex(step)]) action->setText(Q(text));
}

void FolderPanes::PrepareMenu(FolderPane& pane) {
    menuPane_ = &pane;
    // Read once, so the caption and the icon agree.
    const bool paused = state_.Paused.load();
    pauseAction_->setText(paused ? Q(state_.Language.LangText(kPausedAllRow)) : runningAllText_);
    pauseAction_->setIcon(MenuIcon(paused ? MenuPicture::Resume : MenuPicture::Pause));
    // Entries whose hook is unset are disabled rather than hidden.
    pauseAction_->setEnabled(static_cast<bool>(menuHooks.togglePauseAll));
    abortAction_->setEnabled(static_cast<bool>(menuHooks.abortAll));
    versionsAction_->setText(Q(state_.Language.LangText(versions::kPreviousVersionsRow)));
    versionsAction_->setEnabled(static_cast<bool>(menuHooks.showVersions));
    // Rename, move and delete wait while a synchronisation runs on the main thread.
    for (Op op : {Op::Rename, Op::Move, Op::Delete})
        opActions_[static_cast<int>(op)]->setEnabled(state_.RunCommandsEnabled);
    const Settings& s = state_.settings;
    const std::pair<QAction*, bool> ticks[] = {{hiddenAction_, s.IncludeHidden},
                                               {onlyFilesAction_, s.CopyOnlyFiles},
                                               {randomAction_, s.CopyRandomly},
                                               {noDeleteAction_, s.NoDelete},
                                               {rememberAction_, s.RememberSyncs}};
    for (const auto& [action, on] : ticks) {
        // userChange is false while the tick is set from the settings, so the toggled handler
        // ignores that change.
        action->setProperty("userChange", false);
        action->setChecked(on);
        action->setProperty("userChange", true);
    }
}

void FolderPanes::RunOffMain(const QString& caption, const std::function<void()>& work) {
    // The window keeps turning; the trees wait, so nothing changes them meanwhile.
    QPointer<QWidget> focus = QApplication::focusWidget();
    left_->setEnabled(false);
    right_->setEnabled(false);
    // The box and its timer live on the stack, and the box appears only if the work outlasts
    // busyDelayMs. With a delay of 300 ms, for example, a 100 ms operation shows nothing.
    BusyBox busy(left_->window(), caption);
    QTimer reveal;
    reveal.setSingleShot(true);
    connect(&reveal, &QTimer::timeout, &busy, [&busy] { busy.show(); });
    reveal.start(busyDelayMs);
    QEventLoop loop;
    // The worker posts quit to the loop as a queued call, so the loop ends on the main thread
    // after the work returns, and join then only reaps a finished thread. A quit posted before
    // exec starts is still delivered once the loop runs.
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    reveal.stop();
    busy.hide();
    left_->setEnabled(true);
    right_->setEnabled(true);
    if (focus) focus->setFocus();
}

void FolderPanes::RunOp(FolderPane& pane, Op op) {
    FolderPane& other = Other(pane);
    // Collected before the operation runs; after a move, the selection is rebuilt from this list.
    std::vector<panes::FolderNode*> selected = pane.Tree().SelectedNodes();
    // The prompt uses the replaceable input hook when one is set and a QInputDialog otherwise. A
    // cancelled dialog returns the default text, not an empty string.
    const panes::FolderOps ops{state_, ui_, Context(),
                               [this, &pane](const std::string& caption, const std::string& prompt,
                                             const std::string& defaultText) {
                                   const QString fallback = Q(defaultText);
                                   if (input)
                                       return input(Q(caption), Q(prompt), fallback).toStdString();
                                   bool ok = false;
                                   const QString text =
                                       QInputDialog::getText(pane.window(), Q(caption), Q(prompt),
                                                             QLineEdit::Normal, fallback, &ok);
                                   return (ok ? text : fallback).toStdString();
                               },
                               [this, op](const std::function<void()>& work) {
                                   // Long steps run through RunOffMain, captioned with the
                                   // operation's menu text.
                                   RunOffMain(opActions_[static_cast<int>(op)]->text(), work);
                               }};
    const panes::OpTrees trees{pane.Nodes(), other.Nodes(), selected};
    // The busy cursor covers the whole operation, including any prompts and any RunOffMain.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    switch (op) {
        case Op::Create:
            panes::CreateFolder(ops, trees);
            break;
        case Op::Rename:
            panes::RenameFolder(ops, trees);
            break;
        case Op::Move:
            panes::MoveFolders(ops, trees, other.FieldPath());
            break;
        case Op::Delete:
            panes::DeleteFolders(ops, trees);
            // After a delete, the selection and the field are cleared, since they may name folders
            // that are now gone.
            pane.Tree().clearSelection();
            pane.Field().clear();
            break;
        case Op::Count:
            // Counting needs only the selected nodes, not the trees.
            panes::CountFolders(ops, selected);
            break;
        case Op::Clear:
            panes::ClearFolders(ops, trees);
            break;
    }
    QApplication::restoreOverrideCursor();
    if (op == Op::Move) {
        // What could not move stays selected.
        pane.Tree().clearSelection();
        for (panes::FolderNode* node : selected)
            pane.Tree().selectionModel()->select(pane.Model().IndexOf(node),
                                                 QItemSelectionModel::Select);
    }
}

void FolderPanes::SyncFrom(FolderPane& pane) {
    // Without runs_, the button does nothing.
    if (!runs_) return;
    // The last argument tells SyncPaneFolders whether the source is the left pane.
    panes::SyncPaneFolders(*runs_, platform::RealFileSystem(), pane.FieldPath(),
                           Other(pane).FieldPath(), &pane == left_);
}

QString FolderPanes::PickFolder(QWidget* parent, const QString& field) {
    // PickerStartFolder chooses the start folder from the field, the last folder chosen and the
    // home directory.
    const QString start = PickerStartFolder(field, lastChosen_, Q(platform::HomeDir()));
    const QString title = chooseHint_.trimmed();
    QStringList places;  // the side bar: the trees' top level, home and every mounted drive
    for (const panes::DriveRoot& root : roots_) places << Q(root.path);
    // When the pickFolder hook is set, it replaces the dialog.
    const QString chosen = pickFolder
                               ? pickFolder(title, start)
                               : PickFolderDialog(parent, title, start, places,
                                                  Q(state_.Language.LangText(kFolderTypeRow)));
    // A cancelled pick returns an empty string, which leaves lastChosen_ unchanged.
    if (!chosen.isEmpty()) lastChosen_ = chosen;
    return chosen;
}

void FolderPanes::ChooseFolder(FolderPane& pane) {
    ChooseInto(PickFolder(pane.window(), Q(pane.FieldPath())),
               [&pane](const QString& chosen) { pane.SetFieldPath(chosen.toStdString()); });
}

void FolderPanes::ChooseFolder(QLineEdit& field) {
    ChooseInto(PickFolder(field.window(), field.text()),
               [&field](const QString& chosen) { field.setText(chosen); });
}

void FolderPanes::ChooseInto(const QString& chosen, const std::function<void(const QString&)>& f) {
    // Separators are made native before the path is written. The acknowledging beep sounds even
    // when the pick was cancelled, but the state is marked modified only on a real choice.
    if (!chosen.isEmpty()) {
        f(QDir::toNativeSeparators(chosen));
        state_.MarkModified();
    }
    ui_.AckBeep();
}

void FolderPanes::Drop(FolderPane& onto, panes::FolderNode* target) {
    FolderPane& from = Other(onto);
    // Sources and target are held by shared_ptr so they outlive any tree change before the
    // deferred call runs; nodes detached by then are skipped.
    std::vector<std::shared_ptr<panes::FolderNode>> sources;
    for (panes::FolderNode* node : from.Tree().SelectedNodes())
        if (auto kept = panes::SharedNode(from.Nodes(), *node)) sources.push_back(kept);
    std::shared_ptr<panes::FolderNode> kept =
        target ? panes::SharedNode(onto.Nodes(), *target) : nullptr;
    // The question waits until the drag is over.
    QTimer::singleShot(0, this, [this, &onto, &from, sources, kept] {
        if (!runs_) return;
        std::vector<panes::FolderNode*> nodes;
        for (const auto& node : sources)
            if (!node->detached) nodes.push_back(node.get());
        // A target detached in the meantime becomes null, the same as a drop on empty space.
        panes::FolderNode* target = kept && !kept->detached ? kept.get() : nullptr;
        const panes::DropResult result =
            panes::DropFolders(*runs_, onto.Nodes(), Context(), nodes, target, &onto == right_,
                               state_.settings.CopyOnlyFiles);
        // Only a handled drop rewrites the fields, the target pane's field first.
        if (!result.handled) return;
        onto.SetFieldPath(result.targetField);
        from.SetFieldPath(result.sourceField);
    });
}

}  // namespace twinfold::ui
