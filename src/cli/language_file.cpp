/*
 * Reads a language file as UTF-16 little-endian, skips a leading byte-order mark, and splits the
 * text at line feeds into UTF-8 rows.
 */
#include "cli/language_file.h"

#include <cstdint>
#include <vector>

#include "common/utf16_text.h"
#include "platform/file_io.h"

namespace twinfold::cli {

bool ReadLanguageFile(const std::string& path, std::vector<std::string>& rows) {
    constexpr size_t kMaxLanguageFileBytes = 1 << 20;  // 169 rows of 180 characters fit easily
    std::vector<uint8_t> bytes;
    if (!platform::ReadWholeFile(path, bytes, kMaxLanguageFileBytes).ok()) return false;
    size_t i = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE ? 2 : 0;
    rows.clear();
    std::u16string line;
    bool any = false;
    // A trailing odd byte is ignored, and a file holding only the mark returns false.
    for (; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        any = true;
        if (unit == u'\n') {
            rows.push_back(Utf16ToUtf8(line));
            line.clear();
        } else if (unit != u'\r') {
            line += unit;
        }
    }
    // A final line without a line feed still becomes a row.
    if (!line.empty()) rows.push_back(Utf16ToUtf8(line));
    return any;
}

}  // namespace twinfold::cli
