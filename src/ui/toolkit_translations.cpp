/*
 * Installs translations for the toolkit's own dialog and button texts. Apply first removes
 * whatever it installed before, then tries the toolkit's translation file for the language in each
 * folder in turn. When no folder has one, it installs ButtonTextTranslator, which answers from a
 * short fixed table of English captions. The destructor removes both translators. ToolkitLanguage
 * turns a language index into the code that Apply takes.
 */
#include "ui/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <cstring>

namespace twinfold::ui {

namespace {

// The toolkit's English source texts and the program's captions for them.
struct Caption {
    const char* english;
    const char* own;
};
// Matching is exact and case-sensitive, ampersand included, so "&OK" and "OK" each need their own
// row; any other text gets an empty answer.
constexpr Caption kCaptions[] = {
    {"OK", "OK"},
    {"&OK", "OK"},
    {"Cancel", "Отмена"},
    {"&Cancel", "Отмена"},
    {"&Yes", "&Да"},
    {"&No", "&Нет"},
    {"Yes", "Да"},
    {"No", "Нет"},
    {"Close", "Закрыть"},
    {"&Close", "Закрыть"},
    {"Open", "Открыть"},
    {"&Open", "Открыть"},
    {"Choose", "Открыть"},
    {"File &name:", "Имя файла:"},
    {"Directory:", "Папка:"},
    {"Files of type:", "Тип файла:"},
    {"New Folder", "Новая папка"},
    {"&New Folder", "Новая папка"},
    {"&Undo", "Отменить"},
    {"Cu&t", "Вырезать"},
    {"&Copy", "Копировать"},
    {"&Paste", "Вставить"},
    {"Delete", "Удалить"},
    {"&Delete", "Удалить"},
    {"Select All", "Выделить всё"},
};

QStringList TranslationFolders() {
    // The library's own folder is searched first, and the system folder is added only when it
    // differs, so no folder is tried twice.
    QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& system : {QStringLiteral("/usr/share/qt6/translations")})
        if (!folders.contains(system)) folders << system;
    return folders;
}

}  // namespace

QString ButtonTextTranslator::translate(const char*, const char* sourceText, const char*,
                                        int) const {
    if (sourceText == nullptr) return {};
    for (const Caption& caption : kCaptions)
        if (std::strcmp(caption.english, sourceText) == 0) return QString::fromUtf8(caption.own);
    return {};
}

ToolkitTranslations::ToolkitTranslations() = default;

ToolkitTranslations::~ToolkitTranslations() {
    Remove();
}

void ToolkitTranslations::Remove() {
    if (qt_) QCoreApplication::removeTranslator(qt_.get());
    if (fallback_) QCoreApplication::removeTranslator(fallback_.get());
    qt_.reset();
    fallback_.reset();
}

void ToolkitTranslations::Apply(const QString& language) {
    // Leaves things as they are only when the language is unchanged and either it is empty or a
    // translator is already installed.
    if (language == language_ && (language.isEmpty() || qt_ || fallback_)) return;
    Remove();
    language_ = language;
    if (language.isEmpty()) return;
    auto qt = std::make_unique<QTranslator>();
    for (const QString& folder : TranslationFolders()) {
        if (qt->load("qtbase_" + language, folder)) {
            qt_ = std::move(qt);
            QCoreApplication::installTranslator(qt_.get());
            return;
        }
    }
    // No translation of the toolkit for this language: the program's own captions.
    fallback_ = std::make_unique<ButtonTextTranslator>();
    QCoreApplication::installTranslator(fallback_.get());
}

QString ToolkitLanguage(int languageIndex, bool fromFile) {
    // An empty code makes Apply remove the translators and install none; indexes 0, 1 and 2 give
    // ru, be and uk, and any other index gives ru.
    if (fromFile) return {};
    switch (languageIndex) {
        case 0:
            return QStringLiteral("ru");
        case 1:
            return QStringLiteral("be");
        case 2:
            return QStringLiteral("uk");
        default:
            return QStringLiteral("ru");
    }
}

}  // namespace twinfold::ui
