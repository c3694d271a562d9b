/*
 * Splits the bytes of one read into raw records, then decodes them in order into monitor changes.
 * The decoder's held records are its only state between calls: an unmatched "moved from" and
 * everything after it wait for the next Decode, which releases them.
 */
#include "panes/change_decoder.h"

#include <cstring>

#include "platform/inotify_queue.h"

namespace twinfold::panes {

namespace in = platform::inotify;

std::vector<RawChange> ParseChangeBuffer(std::string_view bytes) {
    std::vector<RawChange> records;
    size_t at = 0;
    // Parsing stops once fewer bytes than a header remain, so a header cut off at the end gives no
    // record.
    while (bytes.size() - at >= sizeof(in::EventHeader)) {
        in::EventHeader header;
        // The header is copied rather than cast, so the buffer needs no alignment.
        std::memcpy(&header, bytes.data() + at, sizeof header);
        at += sizeof header;
        // A name running past the buffer drops this record and ends the parse, but keeps the
        // records before it.
        if (header.len > bytes.size() - at) break;
        RawChange& record = records.emplace_back();
        record.wd = header.wd;
        record.mask = header.mask;
        record.cookie = header.cookie;
        // The name is padded with NULs to an aligned length.
        const std::string_view padded(bytes.data() + at, header.len);
        // Without a NUL, find gives npos and the whole padded field becomes the name.
        record.name = std::string(padded.substr(0, padded.find('\0')));
        at += header.len;
    }
    return records;
}

namespace {

DecodedChange Make(const RawChange& record, FileChangeType type, uint32_t cause) {
    return DecodedChange{record.wd, record.name, type, (record.mask & in::kIsDir) != 0, cause};
}

}  // namespace

std::vector<DecodedChange> ChangeDecoder::Decode(std::vector<RawChange> records, bool final) {
    // Records before `carried` were held once already, so a "moved from" among them is never held
    // again and waits at most one extra read.
    const size_t carried = held_.size();
    std::vector<RawChange> all = std::move(held_);
    held_.clear();
    all.insert(all.end(), std::make_move_iterator(records.begin()),
               std::make_move_iterator(records.end()));

    std::vector<DecodedChange> out;
    // Marks "moved to" records already used by an earlier "moved from", so the main loop skips
    // them.
    std::vector<bool> paired(all.size(), false);
    for (size_t i = 0; i < all.size(); ++i) {
        if (paired[i]) continue;
        const RawChange& record = all[i];
        const uint32_t mask = record.mask;
        if (mask & in::kQueueOverflow) {
            out.push_back(DecodedChange{-1, {}, FileChangeType::Reread, false, in::kQueueOverflow});
        } else if (mask & (in::kDeleteSelf | in::kMoveSelf | in::kIgnored)) {
            const uint32_t cause = mask & (in::kDeleteSelf | in::kMoveSelf | in::kIgnored);
            out.push_back(DecodedChange{record.wd, {}, FileChangeType::Removed, true, cause});
        } else if (mask & in::kMovedFrom) {
            size_t match = i + 1;
            // Looks for the first later unpaired "moved to" with the same cookie; the records in
            // between are still decoded later, in order.
            while (match < all.size() && !((all[match].mask & in::kMovedTo) &&
                                           all[match].cookie == record.cookie && !paired[match])) {
                ++match;
            }
            if (match < all.size()) {
                if (all[match].wd == record.wd) {
                    paired[match] = true;
                    out.push_back(Make(record, FileChangeType::RenamedOld, in::kMovedFrom));
                    out.push_back(Make(all[match], FileChangeType::RenamedNew, in::kMovedTo));
                } else {
                    // Its "moved to" stays unpaired and is reported as added where it lands.
                    out.push_back(Make(record, FileChangeType::Removed, in::kMovedFrom));
                }
            } else if (!final && i >= carried) {
                // For example, with nothing carried and five records whose third is unmatched, the
                // first two are decoded and the last three are held, leaving out any already
                // paired.
                for (size_t rest = i; rest < all.size(); ++rest) {
                    if (!paired[rest]) held_.push_back(std::move(all[rest]));
                }
                return out;
            } else {
                out.push_back(Make(record, FileChangeType::Removed, in::kMovedFrom));
            }
        } else if (mask & in::kMovedTo) {
            out.push_back(Make(record, FileChangeType::Added, in::kMovedTo));
        } else if (mask & in::kCreate) {
            out.push_back(Make(record, FileChangeType::Added, in::kCreate));
        } else if (mask & in::kDelete) {
            out.push_back(Make(record, FileChangeType::Removed, in::kDelete));
        } else if (mask & (in::kModify | in::kAttrib | in::kAccess)) {
            out.push_back(Make(record, FileChangeType::Modified,
                               mask & (in::kModify | in::kAttrib | in::kAccess)));
        }
    }
    return out;
}

}  // namespace twinfold::panes
