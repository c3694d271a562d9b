#pragma once
// When a run's plan counts as "a big deletion": it would remove more than a share of the
// entries the mirror holds and at least a number of them. Such a run asks first when started by
// hand, and an unattended one holds its deletions back. The two limits are settings kept beside
// the data file (whose layout is fixed); `forced` is one run's choice and never kept.

#include <cstdint>

namespace twinfold {

struct DeletionLimits {
    static constexpr int32_t kDefaultSharePercent = 50;
    static constexpr int32_t kDefaultCount = 10;

    int32_t sharePercent = kDefaultSharePercent;  // 0 .. 100: more than this share trips it
    int32_t count = kDefaultCount;                // at least this many trips it (with the share)
    bool forced = false;                          // --force-delete: this run deletes regardless

    // Whether `deletions` of `mirrorEntries` is a big deletion. An empty mirror (a first copy)
    // never is.
    bool Exceeded(int64_t deletions, int64_t mirrorEntries) const {
        if (forced || mirrorEntries <= 0 || deletions <= 0) return false;
        return deletions >= count && deletions * 100 > int64_t{sharePercent} * mirrorEntries;
    }
};

}  // namespace twinfold
