#include "common/text_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

namespace twinfold {

namespace {

// The text with every character mapped; sequences that are not UTF-8 pass byte for byte.
template <typename Map>
std::string MapCharacters(std::string_view text, Map map) {
    std::string mapped;
    mapped.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    // ICU counts in 32 bits; no name or path comes near, and a longer rest would stay as it is.
    const auto length = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
    int32_t next = 0;
    while (next < length) {
        const int32_t start = next;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0) {
            mapped.append(text.data() + start, static_cast<size_t>(next - start));
            continue;
        }
        uint8_t encoded[U8_MAX_LENGTH];
        int32_t size = 0;
        U8_APPEND_UNSAFE(encoded, size, map(c));
        mapped.append(reinterpret_cast<const char*>(encoded), static_cast<size_t>(size));
    }
    mapped.append(text.substr(static_cast<size_t>(length)));
    return mapped;
}

}  // namespace

std::string UpperCase(std::string_view text) {
    return MapCharacters(text, [](UChar32 c) { return u_toupper(c); });
}

std::string FoldCase(std::string_view text) {
    return MapCharacters(text, [](UChar32 c) { return u_foldCase(c, U_FOLD_CASE_DEFAULT); });
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const int order = FoldCase(a).compare(FoldCase(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::string FoldCaseKeepingApart(std::string_view text,
                                 const std::function<bool(char32_t, char32_t)>& keptApart) {
    return MapCharacters(text, [&](UChar32 c) {
        const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        // Letters that upper-case back from their folded form are in every up-case table.
        if (folded == c || c < 0x80 || u_toupper(folded) == c) return folded;
        return keptApart(static_cast<char32_t>(c), static_cast<char32_t>(folded)) ? c : folded;
    });
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return CompareIgnoringCase(a, b) == 0;
}

}  // namespace twinfold
