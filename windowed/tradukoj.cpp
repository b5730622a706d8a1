// SPDX-License-Identifier: GPL-2.0-or-later
#include "tradukoj.h"

#include <QLibraryInfo>
#include <QLocale>

// Loads the catalogue first and installs it only on success, so a failed load leaves the
// application's translators unchanged.
QTranslator* InstallQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  // "qtbase_de.qm" and the like, from Debian's qt6-translations-l10n.
  if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    // Without this the unused translator would live as long as its parent, `app`.
    delete translator;
    return nullptr;
  }
  QCoreApplication::installTranslator(translator);
  return translator;
}
