#include "common/text_case.h"

#include "common/utf16_text.h"

namespace twinfold {

namespace {

char32_t UpperOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;  // Latin-1
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        // Latin Extended-A pairs: upper even / lower odd, shifted by one in 0x139..0x148, 0x179..
        const bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (shifted ? (c % 2 == 0) : (c % 2 == 1)) return c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
    if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic а..я
    if (c >= 0x450 && c <= 0x45F) return c - 80;                // ѐ..џ (ё, і, ї, є, ў...)
    if (c >= 0x460 && c <= 0x4FF && c % 2 == 1 && !(c >= 0x482 && c <= 0x489) && c != 0x4C0 &&
        c != 0x4CF && !(c >= 0x4C1 && c <= 0x4CE))
        return c - 1;  // Cyrillic pairs (ґ and the rest)
    if (c >= 0x4C1 && c <= 0x4CE && c % 2 == 0) return c - 1;
    if (c == 0x4CF) return 0x4C0;
    return c;
}

// Every letter that has case lies in the basic plane, so mapping UTF-16 units one by one is
// enough; surrogates, and bytes that are not UTF-8, pass unchanged.
std::u16string UpperUnits(std::string_view text) {
    std::u16string units = Utf8ToUtf16(text);
    for (char16_t& unit : units) unit = static_cast<char16_t>(UpperOf(unit));
    return units;
}

}  // namespace

std::string UpperCase(std::string_view text) {
    return Utf16ToUtf8(UpperUnits(text));
}

int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const int order = UpperUnits(a).compare(UpperUnits(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return CompareIgnoringCase(a, b) == 0;
}

}  // namespace twinfold
