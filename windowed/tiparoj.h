// The three fonts of the windows, by family name and character height in pixels, so
// that nothing scales with the system's font size.
#pragma once

#include <QFont>
#include <QString>

inline QFont Tiparo(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

inline QFont MsSansSerif(int pixels) { return Tiparo(QStringLiteral("MS Sans Serif"), pixels); }

inline QFont Arial(int pixels) { return Tiparo(QStringLiteral("Arial"), pixels); }

// Fixed pitch even where no "Courier" is installed: the list's accent marks stand over
// their letters only in a fixed-pitch face.
inline QFont Courier(int pixels) {
  QFont font = Tiparo(QStringLiteral("Courier"), pixels);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  return font;
}
