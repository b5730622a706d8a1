// SPDX-License-Identifier: GPL-2.0-or-later
// What every window of the program shares: its icon and its error box.
#pragma once

#include <QIcon>
#include <QString>

class QWidget;

// Shows an error in the platform's error box (caption "literfal"), with the program's icon.
void ShowErrorBox(QWidget* parent, const QString& message);

// The program's icon, at every size that the desktop entry installs.
QIcon ProgramIcon();
// Gives every window of the program its icon, once. Reading the eight sizes and handing them
// to the X server would hold the game window back by a tenth of its start-up: the start-up
// calls this after the game window's first paint, or before a box that ends the start-up.
void SetProgramIcon();
