#pragma once
// The help and the maker's web pages.

#include <QDialog>
#include <QString>
#include <QUrl>
#include <functional>

namespace twinfold::ui {

inline constexpr char kHelpFileName[] = "VelmorTwinfold_help.chm";
inline constexpr char kMakerName[] = "Velmor";
inline constexpr char kMakerSite[] = "https://velmor.example/twinfold";
inline constexpr char kThanksPage[] = "https://velmor.example/twinfold/thanks";
// The page of each of the maker's other programs on the fourth tab, in the order of their rows.
QUrl OtherProgramPage(int number);

using UrlOpener = std::function<bool(const QUrl&)>;

// The help's language for the toolkit language in force ("ru", "be", "uk", empty for English):
// Russian for Russian, English for every language the help is not written in.
bool HelpInRussian(const QString& language);

// The help the program carries inside itself, in Russian or in English.
class HelpDialog : public QDialog {
    Q_OBJECT
  public:
    explicit HelpDialog(bool russian, QWidget* parent = nullptr);
};

enum class HelpShown { HelpFile, BuiltIn };

// Opens the help for `language` (see HelpInRussian): the Russian VelmorTwinfold_help.chm of the
// given folder (the current folder) or the installed page, when one is there and something can
// open it; otherwise the built-in help.
HelpShown OpenHelp(QWidget* parent, const QString& folder, const UrlOpener& open,
                   const QString& language);

// Makes the compiled-in resources available (they live in a static library).
void EnsureUiResources();

}  // namespace twinfold::ui
