/*
 * Fills a standard item model in one of two modes. ShowRun builds one run's tree, and ShowFound
 * builds a flat list of search hits. Each row's first item stores three values in custom roles:
 * the entry's path, its run's folder name and whether it is a folder. runs_ maps that name back to
 * the full run, so Picked can rebuild a PickedVersion from any cell. found_ decides both the
 * header and the cells per row (three or four columns), so each Show method sets it before
 * SetCaptions and before Row. Clear drops rows and runs_ but leaves found_ as it was.
 */
#include "ui/version_entries_model.h"

#include <QApplication>
#include <QStyle>
#include <unordered_map>

#include "common/text_helpers.h"
#include "platform/clock.h"
#include "ui/qt_text.h"
#include "versions/restore_texts.h"

namespace twinfold::ui {

namespace {

// The entry's path inside the mirror, its run's folder name and whether it is a folder.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kRunRole = Qt::UserRole + 2;
constexpr int kFolderRole = Qt::UserRole + 3;

// Copies the string's bytes with an explicit length, so any byte sequence survives the trip
// through QVariant. FromBytes turns it back, and IndexOfPath compares these same bytes.
QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromBytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

VersionEntriesModel::VersionEntriesModel(ProgramState& state, QObject* parent)
    : QStandardItemModel(parent), state_(state) {
    SetCaptions();
}

void VersionEntriesModel::SetCaptions() {
    QStringList captions;
    for (int row :
         {versions::kPathColumnRow, versions::kSizeColumnRow, versions::kModifiedColumnRow})
        captions << Q(state_.Language.LangText(row));
    // The run column, with each row's run time, exists only in found mode, where rows from
    // different runs are mixed.
    if (found_) captions << Q(state_.Language.LangText(versions::kRunColumnRow));
    setColumnCount(static_cast<int>(captions.size()));
    setHorizontalHeaderLabels(captions);
}

QList<QStandardItem*> VersionEntriesModel::Row(const versions::VersionRun& run,
                                               const versions::VersionEntry& entry,
                                               const QString& shownName) const {
    const bool folder = entry.kind == platform::EntryKind::Folder;
    auto* name = new QStandardItem(shownName);
    name->setEditable(false);
    name->setData(Bytes(entry.path), kPathRole);
    name->setData(Bytes(run.name), kRunRole);
    name->setData(folder, kFolderRole);
    name->setIcon(
        QApplication::style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
    // Folders leave the size cell empty. Files show their size formatted for the current language.
    auto* size = new QStandardItem(
        folder ? QString() : Q(SizeText(entry.size, state_.Language, state_.Formats)));
    size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* modified =
        new QStandardItem(Q(DateTimeText(platform::LocalDateTime(entry.mtimeSec), state_.Formats)));
    QList<QStandardItem*> row{name, size, modified};
    // Must stay in step with SetCaptions: a fourth cell only when found_ is set.
    if (found_)
        row << new QStandardItem(
            Q(DateTimeText(platform::LocalDateTime(run.stamp), state_.Formats)));
    for (QStandardItem* item : row) item->setEditable(false);
    return row;
}

void VersionEntriesModel::Clear() {
    removeRows(0, rowCount());
    runs_.clear();
}

void VersionEntriesModel::ShowRun(const versions::VersionRun& run,
                                  const std::vector<versions::VersionEntry>& entries) {
    // The order matters: found_ is cleared before SetCaptions and Row, so the header and every row
    // have three columns.
    Clear();
    found_ = false;
    SetCaptions();
    runs_[run.name] = run;
    std::unordered_map<std::string, QStandardItem*> folders;
    for (const versions::VersionEntry& entry : entries) {
        // For example, "a/b/c.txt" shows as "c.txt" under the folder keyed "a/b", while "top.txt"
        // with no slash goes to the root.
        const size_t slash = entry.path.rfind('/');
        const std::string name =
            slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        QStandardItem* parent = invisibleRootItem();
        if (slash != std::string::npos) {
            const auto found = folders.find(entry.path.substr(0, slash));
            // The parent is found only if its folder entry came earlier in the list. An entry
            // whose folder was not listed before it is appended at the root instead.
            if (found != folders.end()) parent = found->second;
        }
        QList<QStandardItem*> row = Row(run, entry, Q(name));
        // The folder's first item is keyed by its full path, so later entries "a/b/..." attach
        // under it.
        if (entry.kind == platform::EntryKind::Folder) folders[entry.path] = row.front();
        parent->appendRow(row);
    }
}

void VersionEntriesModel::ShowFound(const std::vector<versions::FoundVersion>& found) {
    Clear();
    found_ = true;
    SetCaptions();
    for (const versions::FoundVersion& version : found) {
        // Keyed by folder name, so hits from one run share one stored copy. Rows show the whole
        // path because the list is flat.
        runs_[version.run.name] = version.run;
        invisibleRootItem()->appendRow(Row(version.run, version.entry, Q(version.entry.path)));
    }
}

std::optional<PickedVersion> VersionEntriesModel::Picked(const QModelIndex& index) const {
    if (!index.isValid()) return std::nullopt;
    // Reads from column 0 of the same row, where the roles were stored, so an index in any column
    // works.
    const QModelIndex first = index.sibling(index.row(), 0);
    const auto run = runs_.find(FromBytes(first.data(kRunRole).toByteArray()));
    // A row whose run name is not in runs_ gives nothing, like an invalid index.
    if (run == runs_.end()) return std::nullopt;
    return PickedVersion{run->second, FromBytes(first.data(kPathRole).toByteArray()),
                         first.data(kFolderRole).toBool()};
}

QModelIndex VersionEntriesModel::IndexOfPath(const std::string& relative) const {
    // Searches the whole tree for an exact byte match on the stored path and returns only the
    // first hit.
    const QModelIndexList hits =
        match(index(0, 0), kPathRole, Bytes(relative), 1, Qt::MatchExactly | Qt::MatchRecursive);
    return hits.isEmpty() ? QModelIndex() : hits.front();
}

}  // namespace twinfold::ui
