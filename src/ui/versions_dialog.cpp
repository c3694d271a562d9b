/*
 * Dialog for picking a folder pair, browsing the runs that kept versions, browsing or searching a
 * run's entries, and starting restores. All reading (the run list, a run's tree, a search) goes
 * through reading_, and restores go through restoring_. Each job body gets a stop flag and returns
 * a function that updates the models and the status line. Both works' Finished signals rerun
 * Enable. Picking a pair reloads the runs and selects the newest one, which in turn loads its
 * tree. Each restore's report is shown in the status line and, when a UI is supplied, in a message
 * box. The report is also appended to the run log when a state folder is given.
 */
#include "ui/versions_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>

#include "common/paths.h"
#include "common/text_helpers.h"
#include "engine/file_ops.h"
#include "notify/run_log.h"
#include "platform/clock.h"
#include "ui/background_work.h"
#include "ui/qt_text.h"
#include "ui/version_entries_model.h"
#include "ui/version_runs_model.h"
#include "versions/restore_texts.h"
#include "versions/version_catalog.h"

namespace twinfold::ui {

using versions::Restorer;
using versions::RestoreReport;
using versions::VersionedPair;

namespace {

// The paths picked whose folder is picked too go with that folder.
bool InsidePicked(const PickedVersion& entry, const std::vector<PickedVersion>& picked) {
    // The entry must be longer than the folder path and start with it, followed by a '/'. For
    // example, picked folder "a/b" covers "a/b/c" but not "a/bc". An entry never covers itself,
    // and entries from another run never count.
    return std::any_of(picked.begin(), picked.end(), [&entry](const PickedVersion& other) {
        return other.folder && other.run.name == entry.run.name &&
               entry.relative.size() > other.relative.size() &&
               entry.relative.compare(0, other.relative.size(), other.relative) == 0 &&
               entry.relative[other.relative.size()] == '/';
    });
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    return button;
}

}  // namespace

// Task pairs come first, in list order, then history pairs walked from the end of the history list
// back. Pairs with an empty side are skipped. Trailing slashes are removed before the duplicate
// check, so "x/" and "x" count as one pair.
std::vector<std::pair<std::string, std::string>> VersionsDialog::KnownPairs(
    const ProgramState& state) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add = [&pairs](const std::string& source, const std::string& destination) {
        if (source.empty() || destination.empty()) return;
        std::pair<std::string, std::string> pair{RemoveTrailingSlash(source),
                                                 RemoveTrailingSlash(destination)};
        if (std::find(pairs.begin(), pairs.end(), pair) == pairs.end()) pairs.push_back(pair);
    };
    for (const TaskPtr& task : state.TaskList) add(task->Otkuda, task->Kuda);
    for (auto it = state.HistoryList.rbegin(); it != state.HistoryList.rend(); ++it)
        add((*it)->Otkuda, (*it)->Kuda);
    return pairs;
}

VersionsDialog::VersionsDialog(ProgramState& state, VersionsDialogEnvironment environment,
                               const std::string& source, const std::string& destination,
                               QWidget* parent)
    : QDialog(parent),
      state_(state),
      env_(std::move(environment)),
      fs_(env_.fs != nullptr ? *env_.fs : platform::RealFileSystem()) {
    setObjectName("Form_Versii");
    setWindowTitle(Q(Text(versions::kVersionsTitleRow)));
    setAccessibleName(windowTitle());
    reading_ = new BackgroundWork(this);
    restoring_ = new BackgroundWork(this);
    runsModel_ = new VersionRunsModel(state_, this);
    entriesModel_ = new VersionEntriesModel(state_, this);
    pairList_ = KnownPairs(state_);
    // The requested pair is moved to the front, so the combo box opens on it. If it is not known,
    // it is inserted at the front first. Rotating one element keeps the others in order: [P, Q, R]
    // asked for R becomes [R, P, Q].
    if (!source.empty() && !destination.empty()) {
        const std::pair<std::string, std::string> asked{RemoveTrailingSlash(source),
                                                        RemoveTrailingSlash(destination)};
        auto found = std::find(pairList_.begin(), pairList_.end(), asked);
        if (found == pairList_.end()) found = pairList_.insert(pairList_.begin(), asked);
        std::rotate(pairList_.begin(), found, found + 1);
    }
    // Controls are built before LoadRuns, which reads the combo box's current index.
    BuildControls();
    resize(900, 560);
    LoadRuns();
}

VersionsDialog::~VersionsDialog() {
    // The work still going on stops and is waited for while everything it uses is still here.
    delete restoring_;
    delete reading_;
}

std::string VersionsDialog::Text(int row) const {
    return state_.Language.LangText(row);
}

TDateTime VersionsDialog::Now() const {
    // An injected clock, when given, replaces the system clock. The value is used as the restore's
    // start time in the run log.
    return env_.now ? env_.now() : platform::SystemClock().Now();
}

bool VersionsDialog::Busy() const {
    return reading_->Busy() || restoring_->Busy();
}

void VersionsDialog::BuildControls() {
    pairLabel_ = new QLabel(Q(Text(versions::kFolderPairRow)), this);
    pairs_ = new QComboBox(this);
    pairs_->setObjectName("ComboBox_Para");
    pairs_->setAccessibleName(pairLabel_->text());
    pairLabel_->setBuddy(pairs_);
    // The combo box is filled before its currentIndexChanged signal is connected, so filling
    // starts no loading. The constructor calls LoadRuns itself.
    for (const auto& [source, destination] : pairList_)
        pairs_->addItem(Q(PairText(source, destination, true)));
    auto* pairRow = new QHBoxLayout;
    pairRow->addWidget(pairLabel_);
    pairRow->addWidget(pairs_, 1);

    runsBox_ = new QGroupBox(Q(Text(versions::kRunsListRow)), this);
    runs_ = new QTableView(runsBox_);
    runs_->setObjectName("ListView_Zapuski");
    runs_->setAccessibleName(runsBox_->title());
    runs_->setModel(runsModel_);
    runs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    runs_->setSelectionMode(QAbstractItemView::SingleSelection);
    runs_->verticalHeader()->hide();
    runs_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    runs_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    runs_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    auto* runsLayout = new QVBoxLayout(runsBox_);
    runsLayout->addWidget(runs_);

    entriesBox_ = new QGroupBox(Q(Text(versions::kRunTreeRow)), this);
    search_ = new QLineEdit(entriesBox_);
    search_->setObjectName("Edit_Poisk");
    search_->setPlaceholderText(Q(Text(versions::kSearchFieldRow)));
    search_->setAccessibleName(search_->placeholderText());
    find_ = Button(Q(Text(versions::kFindRow)), "Button_Nayti", entriesBox_);
    entries_ = new QTreeView(entriesBox_);
    entries_->setObjectName("TreeView_Versii");
    entries_->setAccessibleName(entriesBox_->title());
    entries_->setModel(entriesModel_);
    entries_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    entries_->setSelectionBehavior(QAbstractItemView::SelectRows);
    entries_->setUniformRowHeights(true);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(find_);
    auto* entriesLayout = new QVBoxLayout(entriesBox_);
    entriesLayout->addLayout(searchRow);
    entriesLayout->addWidget(entries_, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter_Versii");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(runsBox_);
    splitter->addWidget(entriesBox_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);

    status_ = new QLabel(this);
    status_->setObjectName("Label_Sostoyanie");
    status_->setWordWrap(true);

    restore_ = Button(Q(Text(versions::kRestoreToPlaceRow)), "Button_VosstNaMesto", this);
    restoreToFolder_ = Button(Q(Text(versions::kRestoreToFolderRow)), "Button_VosstVPapku", this);
    replace_ = new QCheckBox(Q(Text(versions::kReplaceCurrentRow)), this);
    replace_->setObjectName("Check_Zamenit");
    replace_->setAccessibleName(replace_->text());
    restoreDeleted_ = Button(Q(Text(versions::kRestoreDeletedRow)), "Button_VosstUdalennye", this);
    asOf_ = Button(Q(Text(versions::kWholeFolderAsOfRow)), "Button_VsyaPapka", this);
    close_ = Button(Q(Text(kCloseRow)), "Button_Zakryt", this);
    auto* entryButtons = new QHBoxLayout;
    entryButtons->addWidget(restore_);
    entryButtons->addWidget(restoreToFolder_);
    entryButtons->addWidget(replace_);
    entryButtons->addStretch(1);
    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(restoreDeleted_);
    runButtons->addWidget(asOf_);
    runButtons->addStretch(1);
    runButtons->addWidget(close_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pairRow);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);
    layout->addLayout(entryButtons);
    layout->addLayout(runButtons);

    connect(pairs_, &QComboBox::currentIndexChanged, this, [this] { LoadRuns(); });
    // The current row also becomes invalid when the runs model is reset. LoadRun then gets -1 and
    // only clears the entries.
    connect(runs_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { LoadRun(current.row()); });
    connect(entries_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Enable(); });
    connect(find_, &QPushButton::clicked, this, &VersionsDialog::Search);
    connect(search_, &QLineEdit::returnPressed, this, &VersionsDialog::Search);
    connect(restore_, &QPushButton::clicked, this, [this] { RestorePicked(false); });
    connect(restoreToFolder_, &QPushButton::clicked, this, [this] { RestorePicked(true); });
    connect(restoreDeleted_, &QPushButton::clicked, this, &VersionsDialog::RestoreDeletedOfRun);
    connect(asOf_, &QPushButton::clicked, this, &VersionsDialog::RestoreWholeFolderAsOfRun);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(reading_, &BackgroundWork::Finished, this, [this] { Enable(); });
    connect(restoring_, &BackgroundWork::Finished, this, [this] { Enable(); });
    // restore_ is the dialog's default button, and find_ is kept from taking over that role when
    // it has focus.
    find_->setAutoDefault(false);
    restore_->setDefault(true);
}

// A running restore disables every control that could start another job or change the pair or run.
// Reading does not disable anything. The entry buttons also need a selection, the run buttons a
// current run, and Find a chosen pair.
void VersionsDialog::Enable() {
    const bool restoring = restoring_->Busy();
    const bool picked = entries_->selectionModel()->hasSelection();
    const bool run = runsModel_->RunAt(runs_->currentIndex().row()) != nullptr;
    restore_->setEnabled(!restoring && picked);
    restoreToFolder_->setEnabled(!restoring && picked);
    restoreDeleted_->setEnabled(!restoring && run);
    asOf_->setEnabled(!restoring && run);
    pairs_->setEnabled(!restoring);
    runs_->setEnabled(!restoring);
    find_->setEnabled(!restoring && pairs_->currentIndex() >= 0);
}

VersionedPair VersionsDialog::CurrentPair() const {
    const int index = pairs_->currentIndex();
    // With no valid selection, a default-constructed pair is returned.
    if (index < 0 || static_cast<size_t>(index) >= pairList_.size()) return {};
    const auto& [source, destination] = pairList_[static_cast<size_t>(index)];
    return VersionedPair(source, destination);
}

void VersionsDialog::LoadRuns() {
    // Both views are emptied at once, so the previous pair's runs and entries never show while the
    // new ones are read.
    runsModel_->SetRuns({});
    entriesModel_->Clear();
    if (pairs_->currentIndex() < 0) {
        status_->setText(Q(Text(versions::kNoVersionsRow)));
        Enable();
        return;
    }
    status_->setText(Q(Text(versions::kReadingVersionsRow)));
    Enable();
    const VersionedPair pair = CurrentPair();
    platform::FileSystem& fs = fs_;
    // The job copies the pair and holds the file system by reference. Its result function moves
    // the summaries into the model.
    reading_->Start([this, pair, &fs](const std::atomic<bool>& stop) -> std::function<void()> {
        std::vector<versions::RunSummary> runs;
        const platform::Status status = versions::SummariseRuns(fs, pair, runs, &stop);
        return [this, runs = std::move(runs), status]() mutable {
            const bool none = runs.empty();
            runsModel_->SetRuns(std::move(runs));
            if (none) {
                // An empty result shows "no versions", followed by the reading error's message
                // when the read failed. No run is selected in that case.
                status_->setText(Q(Text(versions::kNoVersionsRow)) +
                                 (status.ok() ? QString() : ": " + Q(status.Message())));
                return;
            }
            // Setting the current index below fires currentRowChanged, which calls LoadRun(0) to
            // read the newest run's tree.
            status_->setText(Q(Text(versions::kChooseWhatRow)));
            // The newest run first: what the last run took away is what is missed most often.
            runs_->setCurrentIndex(runsModel_->index(0, 0));
        };
    });
}

void VersionsDialog::LoadRun(int row) {
    const versions::RunSummary* summary = runsModel_->RunAt(row);
    entriesModel_->Clear();
    Enable();
    // An invalid row (-1 after a reset) leaves the tree empty and starts no reading.
    if (summary == nullptr) return;
    const versions::VersionRun run = summary->run;
    const std::string folder = CurrentPair().RunFolder(run);
    platform::FileSystem& fs = fs_;
    reading_->Start([this, run, folder, &fs](const std::atomic<bool>& stop) {
        std::vector<versions::VersionEntry> entries;
        versions::ListTree(fs, folder, entries, &stop);
        return std::function<void()>([this, run, entries = std::move(entries)] {
            entriesModel_->ShowRun(run, entries);
            // Set after ShowRun has rebuilt the columns, so the name column takes the spare width.
            entries_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
            // A run that kept a few entries shows them all at once.
            if (entries.size() <= 200) entries_->expandAll();
        });
    });
}

void VersionsDialog::Search() {
    // Text that is empty after trimming is not searched: the view returns to the current run's
    // tree.
    const std::string text = search_->text().trimmed().toStdString();
    if (text.empty()) {
        LoadRun(runs_->currentIndex().row());
        return;
    }
    entriesModel_->Clear();
    status_->setText(Q(Text(versions::kReadingVersionsRow)));
    const VersionedPair pair = CurrentPair();
    platform::FileSystem& fs = fs_;
    // The search covers the whole pair, not only the run selected in the list. For example, three
    // hits show "found: 3".
    reading_->Start([this, pair, text, &fs](const std::atomic<bool>& stop) {
        std::vector<versions::FoundVersion> found;
        versions::SearchVersions(fs, pair, text, found, &stop);
        return std::function<void()>([this, found = std::move(found)] {
            entriesModel_->ShowFound(found);
            status_->setText(found.empty() ? Q(Text(versions::kNothingFoundRow))
                                           : Q(Text(versions::kFoundRow)) + ": " +
                                                 QString::number(found.size()));
        });
    });
}

std::vector<PickedVersion> VersionsDialog::PickedEntries() const {
    std::vector<PickedVersion> picked;
    // selectedRows(0) gives one index per selected row. Rows that Picked cannot map to a known run
    // are dropped.
    for (const QModelIndex& index : entries_->selectionModel()->selectedRows(0))
        if (std::optional<PickedVersion> entry = entriesModel_->Picked(index))
            picked.push_back(*entry);
    std::vector<PickedVersion> tops;
    // Entries inside a picked folder of the same run are removed, so picking "a" and "a/x"
    // restores "a" once.
    for (const PickedVersion& entry : picked)
        if (!InsidePicked(entry, picked)) tops.push_back(entry);
    return tops;
}

void VersionsDialog::RestorePicked(bool toFolder) {
    const std::vector<PickedVersion> picked = PickedEntries();
    // Nothing happens if nothing is picked or a restore is already running.
    if (picked.empty() || restoring_->Busy()) return;
    versions::RestoreTarget target;
    if (toFolder) {
        // Restoring into a folder needs the folder picker. A missing picker, or an empty answer (a
        // cancel), ends the action. The picker opens at the pair's source.
        if (!env_.pickFolder) return;
        const QString folder =
            env_.pickFolder(Q(Text(versions::kRestoreIntoFolderRow)), Q(CurrentPair().source));
        if (folder.isEmpty()) return;
        target.folder = folder.toStdString();
    }
    // Unless the box is checked, the target keeps its default way of treating existing entries.
    if (replace_->isChecked()) target.existing = versions::ExistingEntry::Replace;
    const VersionedPair pair = CurrentPair();
    // The log names a single entry by its path, or several by their count, for example "3 ...".
    // The log also gets the first entry's run name, even when a found list mixes runs.
    const std::string what =
        picked.size() == 1 ? picked.front().relative : std::to_string(picked.size()) + " ...";
    RunRestore(what, picked.front().run.name,
               [pair, picked, target](Restorer& restorer, RestoreReport& report) {
                   // Each entry is restored from its own run, into the same target.
                   for (const PickedVersion& entry : picked)
                       restorer.RestoreVersion(pair, entry.run, entry.relative, target, report);
               });
}

void VersionsDialog::RestoreDeletedOfRun() {
    const versions::RunSummary* summary = runsModel_->RunAt(runs_->currentIndex().row());
    // Needs a current run and no restore in progress.
    if (summary == nullptr || restoring_->Busy()) return;
    const versions::VersionRun run = summary->run;
    const VersionedPair pair = CurrentPair();
    RunRestore(Text(versions::kRestoreDeletedRow), run.name,
               [pair, run](Restorer& restorer, RestoreReport& report) {
                   restorer.RestoreDeleted(pair, run, {}, report);
               });
}

void VersionsDialog::RestoreWholeFolderAsOfRun() {
    const int row = runs_->currentIndex().row();
    const versions::RunSummary* summary = runsModel_->RunAt(row);
    // Also needs the folder picker. It opens at the source's parent folder, or at the source
    // itself when ParentFolder gives no value.
    if (summary == nullptr || restoring_->Busy() || !env_.pickFolder) return;
    const VersionedPair pair = CurrentPair();
    const QString folder = env_.pickFolder(Q(Text(versions::kRestoreIntoFolderRow)),
                                           Q(ParentFolder(pair.source).value_or(pair.source)));
    if (folder.isEmpty()) return;
    versions::RestoreTarget target;
    target.folder = folder.toStdString();
    // RestoreAsOf gets every run oldest first plus the selected run's position in that order, from
    // OldestFirstIndex.
    const std::vector<versions::VersionRun> runs = runsModel_->RunsOldestFirst();
    const size_t first = runsModel_->OldestFirstIndex(row);
    const std::string stamp = summary->run.name;
    RunRestore(".", stamp,
               [pair, runs, first, stamp, target](Restorer& restorer, RestoreReport& report) {
                   restorer.RestoreAsOf(pair, runs, first, "", stamp, target, report);
               });
}

void VersionsDialog::RunRestore(const std::string& what, const std::string& runName,
                                std::function<void(Restorer&, RestoreReport&)> act) {
    status_->setText(Q(Text(versions::kRestoringRow)) + "…");
    // The pair and the start time are taken now, on the calling side, when the work starts. The
    // job itself holds the file system by reference.
    restoring_->Start([this, what, runName, act = std::move(act), pair = CurrentPair(),
                       stateDir = env_.stateDir, start = Now(),
                       &fs = fs_](const std::atomic<bool>& stop) {
        // The duration is measured with the steady clock, so wall-clock changes do not distort it.
        const auto began = std::chrono::steady_clock::now();
        Restorer restorer(fs, state_.Language, &stop);
        RestoreReport report;
        act(restorer, report);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::string logFailure;
        // A log record is written only when a state folder is known, and it is skipped when the
        // restore found nothing and nothing failed. The record also notes whether the stop flag
        // was set.
        if (stateDir && !(report.nothingFound && report.failures.empty())) {
            const RunLog log(*stateDir);
            const platform::Status logged =
                log.Append(versions::RestoreLogRecord(pair, report, what, runName, start, seconds,
                                                      "window", stop.load(), state_.Language));
            if (!logged.ok()) logFailure = log.Path() + ": " + logged.Message();
        }
        // A failed log write does not fail the restore: it is added to the report as a warning.
        if (!logFailure.empty()) report.warnings.push_back(logFailure);
        return std::function<void()>([this, report = std::move(report)] { ShowReport(report); });
    });
    // Called after Start, so the buttons are updated as soon as the restore begins.
    Enable();
}

void VersionsDialog::ShowReport(const RestoreReport& report) {
    // The whole report is kept in lastReport_, and the same text feeds the status line and the
    // box.
    lastReport_ = report;
    const std::string text = versions::RestoreBoxText(report, state_.Language, state_.Formats);
    // Carriage returns become spaces for the one-line status label; other line breaks stay.
    status_->setText(Q(text).replace('\r', ' '));
    if (env_.ui != nullptr) {
        // With no failures the text goes to a neutral warning box; otherwise a failures box lists
        // the failures. No box is shown when there is no UI.
        if (report.failures.empty())
            env_.ui->WarningBox(text, false, BoxPicture::Neutral);
        else
            env_.ui->FailuresBox(text, report.failures);
    }
    // Restored is emitted after every finished restore, whether or not anything failed.
    emit Restored();
}

}  // namespace twinfold::ui
