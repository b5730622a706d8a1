// SPDX-License-Identifier: GPL-2.0-or-later
#include "plejbonaj.h"

#include <QApplication>
#include <QEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "nomo.h"
#include "programwide.h"
#include "tiparoj.h"

namespace {

// The outer frame of 305 x 187 less its frame and caption.
constexpr int kKlientLargho = 305 - 8;
constexpr int kKlientAlto = 187 - 27;

// A result line as the memo shows it. Control characters (a CR or LF typed into a name
// above all) and the two Unicode line breaks would break the line and push the lines below
// out of the memo, and a bidirectional control would show the name the other way round:
// each becomes "?", as in the console program.
QString ShownText(const std::string& bytes) {
  std::u32string codes = literfal::DecodeName(bytes);
  for (char32_t& code : codes) {
    if (literfal::IsHiddenInName(code)) code = U'?';
  }
  return QString::fromUcs4(codes.data(), static_cast<qsizetype>(codes.size()));
}

// The notice shown while the save waits for another game's: modal, without buttons, as
// nothing but waiting is to be done.
std::unique_ptr<QProgressDialog> ShowWaitNotice() {
  auto notice = std::make_unique<QProgressDialog>(QApplication::activeWindow());
  notice->setObjectName(QStringLiteral("AtenduKonservon"));
  notice->setWindowTitle(QStringLiteral("literfal"));
  notice->setLabelText(QString::fromLatin1(literfal::kAtenduTeksto));
  notice->setCancelButton(nullptr);
  notice->setRange(0, 0);  // a bar that only says "busy"
  notice->setMinimumDuration(0);
  notice->setWindowModality(Qt::ApplicationModal);
  notice->show();
  return notice;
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
  // While another game's save holds the file, the windows are repainted and, after a
  // moment, the notice says why nothing moves; clicks and keys wait until the save is done.
  std::unique_ptr<QProgressDialog> notice;
  literfal::EnterResult(
      PLEJ, name.toStdString(), score, path_, [&notice](std::chrono::milliseconds waited) {
        if (!notice && waited >= literfal::kAtenduPost) notice = ShowWaitNotice();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(static_cast<unsigned long>(literfal::kAtendoPasho.count()));
      });
  notice.reset();
  FormActivate();
}

bool TREZULTOJ::event(QEvent* event) {
  // Rebuilt each time the window is shown or becomes the focused window.
  if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}
