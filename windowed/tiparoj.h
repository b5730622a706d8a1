// SPDX-License-Identifier: GPL-2.0-or-later
// The three fonts of the windows, by family name and character height in pixels, so
// that nothing scales with the system's font size, and the text colours of the
// disabled components.
//
// The windows' layout is set for the metrics of "MS Sans Serif" at 11 pixels (average
// character width 5, widest character about 11), "Arial" and "Courier". Each is stood in
// for by a free face that Debian installs, asked for by its own family name, so that no
// other installed font can take its place ("Courier" alone becomes Nimbus Mono PS once
// fonts-urw-base35 is in). Figures at 11 pixels, measured with Qt: average character
// width (the font's own), mean advance over a-z, "Muziko" (its label is 34 pixels wide),
// screen lines of the 16-line rules text in the 353 x 193 memo:
//   DejaVu Sans Condensed   5.02  5.57  34.1  20    chosen for "MS Sans Serif"
//   Liberation Sans         6.38  5.38  34.8  18    ink one column past "Muziko"'s box
//   Nimbus Sans             6.00  5.38  34.8  17
//   DejaVu Sans             5.58  6.19  38.0  24    "Muziko" 4 pixels past its box
//   Liberation Sans Narrow  3.98  4.41  28.5  16
//   Nimbus Sans Narrow      5.00  4.41  28.5  16    line height 16 in a 13-pixel label
// "Arial" is Liberation Sans and "Courier" Liberation Mono, both drawn with Arial's and
// Courier New's metrics. Packages: fonts-dejavu-extra and fonts-liberation2.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

inline const QString kMsSansSerifFamily = QStringLiteral("DejaVu Sans Condensed");
inline const QString kArialFamily = QStringLiteral("Liberation Sans");
inline const QString kCourierFamily = QStringLiteral("Liberation Mono");

// Hinting is chosen here, not by the desktop: full hinting would round every advance up
// and push "Muziko" out of its box; the fixed-pitch face keeps whole-pixel advances so
// that a mark stands exactly over its letter.
inline QFont Tiparo(const QString& family, int pixels,
                    QFont::HintingPreference hinting = QFont::PreferVerticalHinting) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setHintingPreference(hinting);
  return font;
}

inline QFont MsSansSerif(int pixels) { return Tiparo(kMsSansSerifFamily, pixels); }

inline QFont Arial(int pixels) { return Tiparo(kArialFamily, pixels); }

// Fixed pitch even where the face is missing: the list's accent marks stand over their
// letters only in a fixed-pitch face.
inline QFont Courier(int pixels) {
  QFont font = Tiparo(kCourierFamily, pixels, QFont::PreferFullHinting);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}

// The families of the three faces that this machine lacks.
inline QStringList MissingFaces() {
  const QStringList installed = QFontDatabase::families();
  QStringList missing;
  for (const QString& family : {kMsSansSerifFamily, kArialFamily, kCourierFamily}) {
    if (!installed.contains(family, Qt::CaseInsensitive)) missing << family;
  }
  return missing;
}

// A disabled component (no focus, no editing) that shows its text in the live text and
// base colours: disabled grey on grey is hard to read.
inline void KeepLiveColours(QWidget* widget) {
  QPalette palette = widget->palette();
  for (auto role : {QPalette::Base, QPalette::Text, QPalette::Window, QPalette::WindowText}) {
    palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, role));
  }
  widget->setPalette(palette);
}
