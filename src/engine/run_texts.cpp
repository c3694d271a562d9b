#include "engine/run_texts.h"

#include "common/text_helpers.h"

namespace twinfold {

namespace {

const std::string kIndent(15, ' ');

}  // namespace

RunCounts RunCounts::Of(const AListZadan& task) {
    return {task.kud, task.kudRzm, task.kei, task.keiRzm, task.kzm, task.kzmRzm};
}

RunCounts& RunCounts::operator+=(const RunCounts& other) {
    kud += other.kud;
    kudRzm += other.kudRzm;
    kei += other.kei;
    keiRzm += other.keiRzm;
    kzm += other.kzm;
    kzmRzm += other.kzmRzm;
    return *this;
}

std::string ConfirmationText(const LanguageTable& language, const RunCounts& counts) {
    auto line = [&](int32_t count, int row, int64_t bytes) {
        return kIndent + std::to_string(count) + "  -  " + language.LangText(row) +
               SizeInParentheses(bytes, language) + kIndent;
    };
    return language.LangText(133) + ": " + "\r\r" + line(counts.kud, 134, counts.kudRzm) + "\r" +
           line(counts.kei, 135, counts.keiRzm) + "\r" + line(counts.kzm, 136, counts.kzmRzm);
}

std::string CountsText(const LanguageTable& language, const RunCounts& counts) {
    auto part = [&](int row, int32_t count, int64_t bytes) {
        return language.LangText(row) + " = " + std::to_string(count) +
               SizeInParentheses(bytes, language);
    };
    return part(142, counts.kud, counts.kudRzm) + ", " + part(143, counts.kei, counts.keiRzm) +
           ", " + part(144, counts.kzm, counts.kzmRzm);
}

std::string ResultText(const LanguageTable& language, const std::string& pairText,
                       const RunCounts& done, bool interrupted) {
    std::string result = pairText;
    if (interrupted) result += "  -  " + language.LangText(130);
    return result + "  -  " + CountsText(language, done);
}

}  // namespace twinfold
