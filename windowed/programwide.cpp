// SPDX-License-Identifier: GPL-2.0-or-later
#include "programwide.h"

#include <QApplication>
#include <QMessageBox>
#include <QSize>

// The icon is built into a static library: its resource is registered here.
static void InitIcon() { Q_INIT_RESOURCE(ikono); }

QIcon ProgramIcon() {
  InitIcon();
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/ikono/%1.png").arg(size), QSize(size, size));
  return icon;
}

void SetProgramIcon() {
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(ProgramIcon());
}

void ShowErrorBox(QWidget* parent, const QString& message) {
  SetProgramIcon();
  QMessageBox::critical(parent, QStringLiteral("literfal"), message);
}
