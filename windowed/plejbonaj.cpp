// SPDX-License-Identifier: GPL-2.0-or-later
#include "plejbonaj.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QVBoxLayout>

#include "nomo.h"
#include "programwide.h"
#include "tiparoj.h"

namespace {

// The outer frame of 305 x 187 less its frame and caption.
constexpr int kKlientLargho = 305 - 8;
constexpr int kKlientAlto = 187 - 27;

QString ShownText(const std::string& bytes) {
  const std::u32string codes = literfal::DecodeName(bytes);
  return QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
}

}  // namespace

TREZULTOJ::TREZULTOJ(const std::string& path) : path_(path) {
  setObjectName(QStringLiteral("REZULTOJ"));
  setWindowTitle(QStringLiteral("REZULTOJ"));
  setFont(MsSansSerif(11));
  setBackgroundRole(QPalette::Button);  // the colour of dialog faces
  setAutoFillBackground(true);
  resize(kKlientLargho, kKlientAlto);
  move(179, 174);
  FormCreate();
}

QPlainTextEdit* TREZULTOJ::Memo1() {
  BuildComponents();
  return memo1_;
}

void TREZULTOJ::setVisible(bool visible) {
  if (visible) BuildComponents();  // before the window shows, so that it shows with it
  QWidget::setVisible(visible);
}

void TREZULTOJ::BuildComponents() {
  if (memo1_ != nullptr) return;
  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setFont(Courier(16));
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setEnabled(false);
  KeepLiveColours(memo1_);
  auto* layout = new QVBoxLayout(this);  // the memo fills the window and follows it
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo1_);
}

void TREZULTOJ::FormCreate() {
  try {
    PLEJ = literfal::LoadPlejFenestra(path_);
  } catch (const literfal::RezultojMalbonaj& error) {
    SetProgramIcon();
    QMessageBox::information(nullptr, QStringLiteral("literfal"), QString::fromUtf8(error.what()));
    Terminated = true;
  }
}

void TREZULTOJ::FormActivate() {
  QStringList lines;
  for (int place = 1; place <= literfal::kLokoj; ++place)
    lines << ShownText(PLEJ.ResultLine(place));
  Memo1()->setPlainText(lines.join(QLatin1Char('\n')));
}

void TREZULTOJ::AldonuRezulton(std::int32_t score) {
  if (!PLEJ.Qualifies(score)) return;
  // OK or Cancel is not looked at: Cancel leaves the name empty.
  // Over the game window, as the platform places a window's own dialog: the game-over box
  // has just closed, and the focused window may not be known yet.
  QWidget* owner = NomoOwner ? NomoOwner.data() : QApplication::activeWindow();
  const QString name =
      QInputDialog::getText(owner, QStringLiteral("Nomo"), QStringLiteral("Vian nomon, mi petas"));
  // Entered into the table as the file holds it now (another game may have saved since),
  // which PLEJ becomes. A failed save goes up to the handler that called us, which shows it
  // and goes on; the table keeps the new entry and the text follows at the next activation.
  literfal::EnterResult(PLEJ, name.toStdString(), score, path_);
  FormActivate();
}

bool TREZULTOJ::event(QEvent* event) {
  // Rebuilt each time the window is shown or becomes the focused window.
  if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}
