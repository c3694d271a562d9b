/*
 * Converts between UTF-8 and UTF-16 without losing any bytes. Utf8ToUtf16 walks the text, checks
 * each sequence with ValidSequenceAt, and turns every invalid byte into one escape unit.
 * Utf16ToUtf8 reverses this: it rejoins pairs, turns escape units back into their bytes and
 * encodes every other unit with AppendUtf8. CutUtf16 shortens a text without splitting a pair.
 */
#include "common/utf16_text.h"

#include <cstdint>

namespace twinfold {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF carry the bytes 0x80..0xFF

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Length of the valid UTF-8 sequence at `i`, or 0 when the byte there does not start one.
// Overlong forms, surrogates and code points above U+10FFFF are not valid.
size_t ValidSequenceAt(std::string_view text, size_t i, char32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    size_t length;
    char32_t min;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before any continuation byte is read, so a sequence cut short by the end of the text
    // reads nothing past it. A lead byte of 0xE2 with one byte left gives 0.
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if (!IsContinuation(byte(k))) return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // This rejects overlong forms: C0 80 decodes to 0, which is below the minimum of 0x80 for two
    // bytes.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Each byte yields at most one unit, and a four-byte sequence yields two, so the output never
    // outgrows this.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t code;
        const size_t length = ValidSequenceAt(text, i, code);
        if (length == 0) {
            // Only bytes 0x80..0xFF get here, since every byte below 0x80 is valid. For example,
            // 0xFF becomes U+DCFF.
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(text[i]));
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600, which gives the high unit 0xD83D and the low unit 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out += static_cast<char>(unit - kEscapeBase);
        } else {
            // Lone surrogates other than escaped bytes keep their generalised form.
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string_view CutUtf16(std::u16string_view units, size_t maxUnits) {
    if (units.size() <= maxUnits) return units;
    size_t cut = maxUnits;
    // With maxUnits 3, a high unit at [2] and a low unit at [3], the cut moves back to 2.
    if (cut > 0 && IsHighSurrogate(units[cut - 1]) && IsLowSurrogate(units[cut])) --cut;
    return units.substr(0, cut);
}

}  // namespace twinfold
