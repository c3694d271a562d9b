#pragma once
// The toolkit's own texts (dialog buttons, file dialogs, the edit menus of text fields) in the
// language in force: Qt's translations where the system has them for that language, else the
// program's own set of button texts.

#include <QString>
#include <QTranslator>
#include <memory>

namespace twinfold::ui {

// The program's own captions for the toolkit's buttons and menus, for a language the toolkit
// has no translation of (Belarusian).
class ButtonTextTranslator : public QTranslator {
  public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override;
};

class ToolkitTranslations {
  public:
    ToolkitTranslations();
    ~ToolkitTranslations();
    ToolkitTranslations(const ToolkitTranslations&) = delete;
    ToolkitTranslations& operator=(const ToolkitTranslations&) = delete;

    // Puts the toolkit's texts for `language` ("ru", "be", "uk"; empty for the toolkit's own
    // English) in force; every open window is told, so open dialogs follow.
    void Apply(const QString& language);
    // The language whose texts are in force, empty for English.
    const QString& Language() const { return language_; }

  private:
    void Remove();

    QString language_;
    std::unique_ptr<QTranslator> qt_;
    std::unique_ptr<ButtonTextTranslator> fallback_;
};

// The toolkit language of a built-in table's index (0 Russian, 1 Belarusian, 2 Ukrainian);
// empty for a language file, which keeps the toolkit's own English.
QString ToolkitLanguage(int languageIndex, bool fromFile);

}  // namespace twinfold::ui
