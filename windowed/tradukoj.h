// SPDX-License-Identifier: GPL-2.0-or-later
// The standard buttons of the platform's dialogs (OK, Cancel) in the desktop's language: Qt's
// own translations, and ours for Esperanto, which Qt lacks. Our own texts are Esperanto in
// every language.
#pragma once

#include <QCoreApplication>
#include <QTranslator>

// Installs the translation of the standard buttons for the first of the default locale's
// languages (the desktop's unless set otherwise) that has one: ours for Esperanto, Qt's for
// the others. English, or no language with a translation, leaves them as Qt has them, in
// English. Returns the translator installed (owned by `app`), or nullptr.
QTranslator* InstallQtTranslations(QCoreApplication& app);
