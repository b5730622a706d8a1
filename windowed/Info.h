// SPDX-License-Identifier: GPL-2.0-or-later
// The information window: the title, the credits, and the rules with the keys.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

class TInformoj : public QDialog {
  Q_OBJECT

 public:
  explicit TInformoj(QWidget* parent = nullptr);

  // The rules and the keys, one line each.
  static const QStringList& Reguloj();

  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Label18 = nullptr;  // the title
  QLabel* Label12 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label13 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* AddLabel(const char* name, const QString& text, int left, int top);
  // Scrolls the rules by a wheel turn, in eighths of a degree (120 a notch).
  void ScrollMemo(int wheelDelta);

  int wheelRest_ = 0;  // a turn too small for a whole line, kept for the next one
};
