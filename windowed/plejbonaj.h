// SPDX-License-Identifier: GPL-2.0-or-later
// The results window: owns the high-score table and shows it as five result lines.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "plejdosiero.h"

class TREZULTOJ : public QWidget {
  Q_OBJECT

 public:
  // Runs FormCreate: loads the table from `path`, or takes the defaults.
  explicit TREZULTOJ(const std::string& path = literfal::kRezultDosiero);

  // Loads the table. A results file that cannot be used is shown as
  // "LITERFAL.REZ estas malbona" and sets Terminated: the program ends without playing.
  void FormCreate();
  // Fills Memo1 with the five result lines, the best on top.
  void FormActivate();
  // A finished game's score: a name is asked for when it earns a place, the table is
  // saved and the text rebuilt.
  void AldonuRezulton(std::int32_t score);

  // The memo, made when the window is first shown or the memo is first asked for: the
  // start-up needs the table but shows only the game window.
  QPlainTextEdit* Memo1();

  void setVisible(bool visible) override;

  bool Terminated = false;
  literfal::Plej PLEJ;
  // The window whose game the name dialog belongs to: the dialog opens over it.
  QPointer<QWidget> NomoOwner;

 protected:
  bool event(QEvent* event) override;

 private:
  void BuildComponents();

  std::string path_;
  QPlainTextEdit* memo1_ = nullptr;  // null until made
};
