#include "engine/destination_rules.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/language_table.h"
#include "common/text_case.h"
#include "common/utf16_text.h"
#include "platform/clock.h"

namespace twinfold {

namespace {

constexpr size_t kMostNameUnits = 255;  // UTF-16 units of a FAT or exFAT name
constexpr int kHourSeconds = 3600;

// Units of the name in UTF-16; -1 when it is not valid UTF-8 (the conversion then carries a
// stray byte as a lone surrogate of U+DC80..U+DCFF, where a valid name has only whole pairs).
long Utf16Units(std::string_view name) {
    const std::u16string units = Utf8ToUtf16(name);
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
            ++i;  // a pair: its low half is no stray byte
        } else if (units[i] >= 0xDC80 && units[i] <= 0xDCFF) {
            return -1;
        }
    }
    return static_cast<long>(units.size());
}

// What keeps a name off a FAT or exFAT drive; empty when nothing does.
std::string NameProblem(const std::string& name, const LanguageTable& language) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return language.LangText(kNoControlCharactersRow);
        if (std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) {
            return language.LangText(kNoSuchCharacterRow) + " " + c;
        }
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return language.LangText(kNoTrailingDotRow);
    }
    const long units = Utf16Units(name);
    if (units < 0) return language.LangText(kNotTextNameRow);
    if (static_cast<size_t>(units) > kMostNameUnits) return language.LangText(kNameTooLongRow);
    return {};
}

std::string CannotStore(const LanguageTable& language, const std::string& why) {
    return language.LangText(kCannotStoreRow) + ": " + why;
}

// What a FAT or exFAT drive stores for a time outside its date fields (1980 to 2107, local
// time): the first moment of 1980 for an earlier one; for a later one the last moment of 2107
// (the kernel's drivers) or, by exfat-fuse, the time with its year counted modulo 128 in a
// calendar where every fourth year leaps, so 128 years are always the same number of days
// (2150-06-01 comes back as 2022-05-31). None for a time the drive holds.
struct DosStoredTimes {
    int count = 0;
    int64_t times[2] = {};
};

DosStoredTimes StoredOnDosDrive(int64_t unixSeconds) {
    constexpr int64_t kFirst = 315532800;            // 1980-01-01 00:00:00, in local time
    constexpr int64_t kAfterLast = 4354819200;       // 2108-01-01 00:00:00, in local time
    constexpr int64_t kYearsWrap = 46752 * 86400LL;  // 128 years of 365 days plus 32 leap days
    const int64_t local = unixSeconds + platform::LocalOffsetSeconds(unixSeconds);
    DosStoredTimes stored;
    if (local < kFirst) {
        stored.times[stored.count++] = kFirst - platform::LocalOffsetSeconds(kFirst);
    } else if (local >= kAfterLast) {
        const int64_t last = kAfterLast - 2;
        stored.times[stored.count++] = last - platform::LocalOffsetSeconds(last);
        stored.times[stored.count++] = unixSeconds - (local - kFirst) / kYearsWrap * kYearsWrap;
    }
    return stored;
}

bool LinkRefused(int error) {
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

std::string DestinationRules::Key(std::string_view name) const {
    if (!traits_.ignoresCase) return std::string(name);
    if (!traits_.caseMerges) return FoldCase(name);
    platform::CaseMerges& merges = *traits_.caseMerges;
    return FoldCaseKeepingApart(
        name, [&](char32_t letter, char32_t folded) { return !merges.Merges(letter, folded); });
}

bool DestinationRules::SameStep(int64_t source, int64_t copy) const {
    if (source == copy) return true;
    // Both are two-second steps, so an hour's shift is exact to the second.
    return traits_.localTime && (source - copy == kHourSeconds || copy - source == kHourSeconds);
}

bool DestinationRules::SameTime(int64_t source, int64_t copy) const {
    if (SameStep(source, copy)) return true;
    if (!traits_.dosTimeRange) return false;
    const DosStoredTimes stored = StoredOnDosDrive(source);
    for (int i = 0; i < stored.count; ++i) {
        if (SameStep(platform::TwoSecondTime(stored.times[i]), copy)) return true;
    }
    return false;
}

bool DestinationRules::SameFile(const AListFiles& source, const AListFiles& copy) const {
    if (source.IsLink != copy.IsLink || source.Size != copy.Size) return false;
    const bool timed = !source.IsLink || traits_.keepsLinkTimes;
    if ((timed && !SameTime(source.DT, copy.DT)) || source.IsSpecial != copy.IsSpecial)
        return false;
    if (traits_.keepsOwners && (source.Owner != copy.Owner || source.Group != copy.Group)) {
        return false;
    }
    return source.IsLink || !traits_.keepsPermissionBits || source.Mode == copy.Mode;
}

std::vector<std::string> DestinationRules::Notices(const LanguageTable& language) const {
    std::vector<std::string> notices;
    if (!traits_.keepsExtendedAttributes)
        notices.push_back(language.LangText(kNoExtendedAttributesRow));
    if (traits_.refusesOwners) notices.push_back(language.LangText(kNoOwnersRow));
    if (traits_.keepsLinks && !traits_.keepsLinkTimes)
        notices.push_back(language.LangText(kNoLinkTimesRow));
    return notices;
}

bool DestinationRules::SameFolder(const AListFiles& source, const AListFiles& copy) const {
    if (!SameTime(source.DT, copy.DT)) return false;
    if (traits_.keepsOwners && (source.Owner != copy.Owner || source.Group != copy.Group)) {
        return false;
    }
    return !traits_.keepsPermissionBits || source.Mode == copy.Mode;
}

bool DestinationRules::SameFolderTime(int64_t sourceSec, int32_t sourceNsec, int64_t copySec,
                                      int32_t copyNsec) const {
    constexpr int64_t kSecond = 1'000'000'000;
    const int64_t step = std::max<int64_t>(traits_.timeStepNsec, 1);
    if (!traits_.dosTimeRange) {
        // Floor division: times before 1970 are negative.
        const auto steps = [step](int64_t sec, int32_t nsec) {
            const int64_t at = sec * kSecond + nsec;
            return at >= 0 ? at / step : -((-at + step - 1) / step);
        };
        return steps(sourceSec, sourceNsec) == steps(copySec, copyNsec);
    }
    const int64_t sourceTwo = platform::TwoSecondTime(sourceSec);
    const int64_t copyTwo = platform::TwoSecondTime(copySec);
    if (!SameTime(sourceTwo, copyTwo)) return false;
    // The drive's own step within the two seconds; a time it cannot hold is stored as another,
    // and only the two-second rule holds there.
    if (step >= 2 * kSecond || StoredOnDosDrive(sourceSec).count > 0) return true;
    const int64_t sourceWithin = ((sourceSec - sourceTwo) * kSecond + sourceNsec) / step;
    const int64_t copyWithin = ((copySec - copyTwo) * kSecond + copyNsec) / step;
    return sourceWithin == copyWithin;
}

std::string DestinationRules::SizeRefusal(int64_t size, const LanguageTable& language) const {
    if (traits_.maxFileSize < 0 || size <= traits_.maxFileSize) return {};
    return CannotStore(language, language.LangText(kFileTooLargeRow) + " (" + traits_.type + ": " +
                                     std::to_string(traits_.maxFileSize) + ")");
}

std::string DestinationRules::RefusalOf(const AListFiles& entry,
                                        const LanguageTable& language) const {
    if (traits_.windowsNames) {
        const std::string problem = NameProblem(entry.Name, language);
        if (!problem.empty()) return CannotStore(language, problem);
    }
    if (entry.IsLink && !traits_.keepsLinks) {
        return CannotStore(language, language.LangText(kNoLinksRow));
    }
    if (!entry.IsFolder() && !entry.IsLink) return SizeRefusal(entry.Size, language);
    return {};
}

std::string DestinationRules::FailureReason(const std::string& name, bool link,
                                            platform::Status status,
                                            const LanguageTable& language) const {
    const std::string system = " (" + status.Message() + ")";
    const int error = status.error;
    // Drivers in user space answer a name they cannot store with "No such file or directory".
    const bool nameError = error == EINVAL || error == EILSEQ || error == ENAMETOOLONG ||
                           (error == ENOENT && traits_.type.rfind("fuse", 0) == 0);
    if (nameError) {
        const std::string problem = NameProblem(name, language);
        if (!problem.empty()) return CannotStore(language, problem + system);
    }
    if (link && LinkRefused(error)) {
        return CannotStore(language, language.LangText(kNoLinksRow) + system);
    }
    if (error == EFBIG) return CannotStore(language, language.LangText(kFileTooLargeRow) + system);
    return status.Message();
}

std::string CaseClashReason(const std::string& keptName, const LanguageTable& language) {
    return language.LangText(kCannotStoreRow) + " " + language.LangText(kBesideRow) + " " +
           keptName + ": " + language.LangText(kCaseOnlyRow);
}

void MarkNameClashes(FileList& level, const FileList* mirror, const DestinationRules& rules) {
    if (!rules.IgnoresCase() || level.size() < 2) return;
    // A link the drive cannot hold is never stored, so it takes no name there.
    const auto takesPart = [&rules](const AListFiles* entry) {
        return !entry->IsLink || rules.KeepsLinks();
    };
    std::vector<std::string> keys;
    keys.reserve(level.size());
    std::unordered_map<std::string_view, size_t> kept;
    bool clash = false;
    for (AListFiles* entry : level) keys.push_back(takesPart(entry) ? rules.Key(entry->Name) : "");
    for (size_t i = 0; i < level.size(); ++i) {
        if (!takesPart(level[i])) continue;
        clash = !kept.try_emplace(keys[i], i).second || clash;
    }
    if (clash && mirror != nullptr) {
        std::unordered_set<std::string_view> mirrored;
        for (const AListFiles* entry : *mirror) mirrored.insert(entry->Name);
        for (size_t i = 0; i < level.size(); ++i) {
            if (!takesPart(level[i])) continue;
            size_t& first = kept[keys[i]];
            if (first != i && !mirrored.count(level[first]->Name) &&
                mirrored.count(level[i]->Name)) {
                first = i;  // the mirror already holds this one
            }
        }
    }
    for (size_t i = 0; i < level.size(); ++i) {
        level[i]->NameClash = clash && takesPart(level[i]) && kept[keys[i]] != i;
    }
}

}  // namespace twinfold
