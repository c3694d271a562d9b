#include "engine/difference_scan.h"

#include <memory>
#include <vector>

#include "common/paths.h"
#include "engine/file_ops.h"
#include "engine/level_index.h"

namespace twinfold {

namespace {

bool SameFile(const AListFiles& a, const AListFiles& b) {
    return a.DT == b.DT && a.Size == b.Size && a.IsLink == b.IsLink;
}

// Moves the kept entries of `level` to `out` in their order and frees the others.
void KeepOnly(FileList& level, const std::vector<char>& keep, FileList& out) {
    for (size_t i = 0; i < level.size(); ++i) {
        if (keep[i]) {
            out.push_back(level[i]);
        } else {
            delete level[i];
        }
    }
    level.clear();
}

class DifferenceScanner {
  public:
    DifferenceScanner(const EngineContext& ctx, const ScanOptions& options)
        : ctx_(ctx), sourceOptions_(options), mirrorOptions_(options) {
        mirrorOptions_.RemoveStaleTemporaries = true;
    }

    // False when the source folder cannot be read; the lists are then left empty.
    bool ScanPair(std::string& sourcePath, std::string& mirrorPath, bool mirrorExists,
                  FileList& sourceOut, FileList& mirrorOut) {
        FileListOwner sourceLevel;
        const platform::Status status = ReadLevel(ctx_.fs, sourcePath, sourceLevel.list,
                                                  sourceOptions_, &ctx_.state.ScanTotal);
        if (!status.ok()) {
            ReportFailure(ctx_, FailedAction::ReadFolder, RemoveTrailingSlash(sourcePath),
                          status);
            return false;
        }
        // A mirror folder that cannot be read counts as empty: copies into it then fail and
        // are reported one by one.
        FileListOwner mirrorLevel;
        if (mirrorExists) {
            ReadLevel(ctx_.fs, mirrorPath, mirrorLevel.list, mirrorOptions_, nullptr);
        }
        FileList& sources = sourceLevel.list;
        FileList& mirrors = mirrorLevel.list;
        std::vector<char> keepSource(sources.size(), 1);
        std::vector<char> keepMirror(mirrors.size(), 1);
        const LevelIndex mirrorIndex(&mirrors);
        const size_t sourceLength = sourcePath.size();
        const size_t mirrorLength = mirrorPath.size();
        for (size_t i = 0; i < sources.size(); ++i) {
            AListFiles& entry = *sources[i];
            const size_t position = mirrorIndex.FindPosition(entry.Name);
            if (position == LevelIndex::kNone) continue;  // new
            AListFiles& other = *mirrors[position];
            if (!entry.IsFolder() && !other.IsFolder()) {
                const bool same = SameFile(entry, other);
                keepSource[i] = keepMirror[position] = same ? 0 : 1;
                continue;
            }
            if (!entry.IsFolder() || !other.IsFolder()) continue;  // a file facing a folder
            entry.ContentsOnDisk = other.ContentsOnDisk = false;
            entry.Papka = std::make_unique<FileList>();
            other.Papka = std::make_unique<FileList>();
            sourcePath.append(entry.Name).push_back('/');
            mirrorPath.append(other.Name).push_back('/');
            const bool readable = ScanPair(sourcePath, mirrorPath, true, *entry.Papka, *other.Papka);
            sourcePath.resize(sourceLength);
            mirrorPath.resize(mirrorLength);
            const bool nothingDiffers = entry.Papka->empty() && other.Papka->empty();
            if (!readable || nothingDiffers) keepSource[i] = keepMirror[position] = 0;
        }
        KeepOnly(sources, keepSource, sourceOut);
        KeepOnly(mirrors, keepMirror, mirrorOut);
        return true;
    }

  private:
    const EngineContext& ctx_;
    ScanOptions sourceOptions_;
    ScanOptions mirrorOptions_;
};

}  // namespace

void ScanDifferences(const EngineContext& ctx, const std::string& sourceFolder,
                     const std::string& mirrorFolder, bool mirrorExists,
                     const ScanOptions& options, FileList& source, FileList& mirror) {
    ctx.state.ScanTotal = 0;
    std::string sourcePath = AddBackslash(sourceFolder);
    std::string mirrorPath = AddBackslash(mirrorFolder);
    DifferenceScanner(ctx, options).ScanPair(sourcePath, mirrorPath, mirrorExists, source, mirror);
}

}  // namespace twinfold
