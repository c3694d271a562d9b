#pragma once
// Texts are UTF-8 in memory and UTF-16 code units in the data file. Paths are byte strings that
// need not be valid UTF-8, so the conversion is lossless for any bytes: a byte that is not part
// of a valid UTF-8 sequence travels as the lone surrogate U+DC80 + (byte - 0x80) and comes back
// as that byte (the scheme Python calls "surrogateescape"). Other lone surrogates read from a
// file become their three-byte generalised UTF-8 form, so nothing read is ever dropped.

#include <cstddef>
#include <string>
#include <string_view>

namespace twinfold {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view units);

// The first `maxUnits` units, one fewer when the cut would split a surrogate pair.
std::u16string_view CutUtf16(std::u16string_view units, size_t maxUnits);

}  // namespace twinfold
