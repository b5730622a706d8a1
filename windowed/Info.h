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

 private:
  QLabel* AddLabel(const char* name, const QString& text, int left, int top);
};
