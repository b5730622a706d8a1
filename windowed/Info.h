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

  // The components, made when the window is first shown or one of them is first asked for:
  // the start-up shows only the game window, and the labels' two fonts of their own and the
  // rules' layout would cost it more than making the game window itself.
  QPlainTextEdit* Memo1();
  QLabel* Label18();  // the title
  QLabel* Label12();
  QLabel* Label10();
  QLabel* Label13();

  void setVisible(bool visible) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  QLabel* AddLabel(const char* name, const QString& text, int left, int top);
  // Scrolls the rules by a wheel turn, in eighths of a degree (120 a notch).
  void ScrollMemo(int wheelDelta);

  QPlainTextEdit* memo1_ = nullptr;  // null until the components are made
  QLabel* label18_ = nullptr;
  QLabel* label12_ = nullptr;
  QLabel* label10_ = nullptr;
  QLabel* label13_ = nullptr;
  int wheelRest_ = 0;  // a turn too small for a whole line, kept for the next one
};
