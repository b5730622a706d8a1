// SPDX-License-Identifier: GPL-2.0-or-later
// Qt's own translations for the desktop's language: the standard buttons of the platform's
// dialogs (OK, Cancel) speak it. Our own texts are Esperanto in every language.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

// Installs the translation of Qt's standard texts for the default locale (the desktop's
// language unless set otherwise). Where Qt has none for it, the buttons stay in English.
// Returns the translator installed (owned by `app`), or nullptr.
QTranslator* InstallQtTranslations(QCoreApplication& app);
