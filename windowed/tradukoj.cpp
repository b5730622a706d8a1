// SPDX-License-Identifier: GPL-2.0-or-later
#include "tradukoj.h"

#include <QLibraryInfo>
#include <QLocale>

namespace {

// The standard buttons that the game's dialogs show, in Esperanto, by the context and the
// text that Qt asks for them with: those of the platform's own theme, and GNOME's (the GTK
// theme's too), which mark a key with "&".
struct Butono {
  const char* context;
  const char* english;
  const char* esperanto;
};
constexpr Butono kButonoj[] = {
    {"QPlatformTheme", "OK", "Bone"},
    {"QPlatformTheme", "Cancel", "Nuligi"},
    {"QGnomeTheme", "&OK", "&Bone"},
    {"QGnomeTheme", "&Cancel", "&Nuligi"},
};

class TEsperantaTraduko : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                    int /*n*/) const override {
    for (const Butono& butono : kButonoj) {
      if (qstrcmp(context, butono.context) == 0 && qstrcmp(sourceText, butono.english) == 0)
        return QString::fromUtf8(butono.esperanto);
    }
    return {};
  }
  bool isEmpty() const override { return false; }
};

QTranslator* Install(QTranslator* translator) {
  QCoreApplication::installTranslator(translator);
  return translator;
}

}  // namespace

QTranslator* InstallQtTranslations(QCoreApplication& app) {
  for (const QString& name : QLocale().uiLanguages()) {
    const QLocale language(name);
    if (language.language() == QLocale::Esperanto) return Install(new TEsperantaTraduko(&app));
    // Qt's own texts are English.
    if (language.language() == QLocale::English || language.language() == QLocale::C)
      return nullptr;
    auto* translator = new QTranslator(&app);
    // "qtbase_de.qm" and the like, from Debian's qt6-translations-l10n.
    if (translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      return Install(translator);
    }
    delete translator;
  }
  return nullptr;
}
