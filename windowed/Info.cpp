// SPDX-License-Identifier: GPL-2.0-or-later
#include "Info.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <string_view>

#include "informoj.h"
#include "tiparoj.h"

namespace {

const QColor kVerda(0, 128, 0);
const QColor kArghenta(192, 192, 192);
// The text on a fixed background is fixed with it: the desktop's text colour may be as
// light as silver under a dark scheme.
const QColor kNigra(0, 0, 0);

// The rules in the window's face, a pixel smaller and set a little closer: each of their
// lines then fits the memo's width as its text was laid out, and the keys show at once. At
// the window's own size eight of the 16 lines wrap, each carrying a word or two onto a line
// of its own, and the keys lie below the memo's edge.
QFont RulesFont() {
  QFont font = MsSansSerif(10);
  font.setLetterSpacing(QFont::AbsoluteSpacing, -0.25);
  return font;
}

// The outer frame of 544 x 443 less its frame and caption.
constexpr int kKlientLargho = 544 - 8;
constexpr int kKlientAlto = 443 - 27;

// The memo of the rules: its text begins a few pixels in from its left edge, and its lines
// have its whole height. The 16 lines of 12 pixels then stand whole in its 193 pixels, with
// no scroll bar, where a frame and the usual margins of 4 pixels around the text would cut
// the last one in half.
class TRulesMemo : public QPlainTextEdit {
 public:
  explicit TRulesMemo(QWidget* parent) : QPlainTextEdit(parent) {
    constexpr int kIndent = 3;
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(0);
    setViewportMargins(kIndent, 0, 0, 0);
    // The indent in the memo's own colour, not the window's green.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
  }
};

// The memo's text: the rules and the keys as core/informoj.h has them, a line each.
QString RegulTeksto() {
  QStringList lines;
  for (const std::string_view line : literfal::kFenestraRegulTeksto) {
    lines << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

QLabel* TInformoj::AddLabel(const char* name, const QString& text, int left, int top) {
  auto* label = new QLabel(text, this);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

TInformoj::TInformoj(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Informoj"));
  setWindowTitle(QStringLiteral("Informoj"));
  setFont(MsSansSerif(11));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kVerda);
  setPalette(palette);
  setAutoFillBackground(true);
  resize(kKlientLargho, kKlientAlto);
  move(124, 8);
}

QPlainTextEdit* TInformoj::Memo1() {
  BuildComponents();
  return memo1_;
}

QLabel* TInformoj::Label18() {
  BuildComponents();
  return label18_;
}

QLabel* TInformoj::Label12() {
  BuildComponents();
  return label12_;
}

QLabel* TInformoj::Label10() {
  BuildComponents();
  return label10_;
}

QLabel* TInformoj::Label13() {
  BuildComponents();
  return label13_;
}

void TInformoj::setVisible(bool visible) {
  if (visible) BuildComponents();  // before the window shows, so they show with it
  QDialog::setVisible(visible);
}

void TInformoj::BuildComponents() {
  if (memo1_ != nullptr) return;
  // The credits band: three columns, each headed by a year; the lower two rows on silver.
  const struct {
    const char* name;
    const char* text;
    int left, top;
    bool silver;
  } credits[] = {
      {"Label3", "2026", 40, 8, false},
      {"Label4", "2026", 200, 8, false},
      {"Label9", "2026", 360, 8, false},
      {"Label1", "Ludo kaj reguloj", 40, 24, true},
      {"Label5", "Vortoj el wesperanto", 200, 24, true},
      {"Label7", "Programo por Linukso", 360, 24, true},
      {"Label2", "de la projekto Literfal", 40, 40, true},
      {"Label6", "kaj FreeDict epo-eng", 200, 40, true},
      {"Label8", "kun Qt kaj FluidSynth", 360, 40, true},
  };
  for (const auto& credit : credits) {
    QLabel* label =
        AddLabel(credit.name, QString::fromLatin1(credit.text), credit.left, credit.top);
    if (credit.silver) {
      QPalette silver = label->palette();
      silver.setColor(QPalette::Window, kArghenta);
      silver.setColor(QPalette::WindowText, kNigra);
      label->setPalette(silver);
      label->setAutoFillBackground(true);
    }
  }

  label18_ = AddLabel("Label18", QStringLiteral("LITERFAL"), 96, 72);
  label18_->setFont(Arial(53));
  label18_->setGeometry(96, 72, 270, 60);

  // The window's face as the game has always had it, the line of its first systems included.
  label12_ = AddLabel("Label12", QStringLiteral("por Windows 95, 98, NT"), 160, 144);

  label13_ = AddLabel("Label13", QStringLiteral("Verkita de"), 408, 128);
  QLabel* authors = AddLabel("Label11", QStringLiteral("la projekto"), 400, 144);
  authors->setFont(MsSansSerif(16));
  authors->adjustSize();
  AddLabel("Label15", QStringLiteral("Literfal kaj"), 400, 168);
  AddLabel("Label16", QStringLiteral("giaj kontribuantoj"), 400, 184);
  AddLabel("Label14", QStringLiteral("GPL-2.0-or-later"), 400, 200);
  AddLabel("Label17", QStringLiteral("Vidu la dosieron README"), 392, 248);

  label10_ = AddLabel("Label10", QStringLiteral("La ruloj de la ludo:"), 104, 168);
  label10_->setFont(MsSansSerif(16));
  QPalette black = label10_->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  label10_->setPalette(black);
  // The caption's box is 127 x 20, or wider where the face sets the caption wider.
  label10_->setGeometry(104, 168, 127, 20);
  label10_->resize(std::max(127, label10_->sizeHint().width()), 20);

  memo1_ = new TRulesMemo(this);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setGeometry(16, 200, 353, 193);
  memo1_->setFont(RulesFont());
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setPlainText(RegulTeksto());
  memo1_->setEnabled(false);  // never focused, never edited
  KeepLiveColours(memo1_);
  // Where another face stands in for ours and the lines are taller than the memo, the wheel
  // still brings the last one into view; a disabled memo ignores it, so its viewport's wheel
  // turns are taken here.
  memo1_->viewport()->installEventFilter(this);
}

bool TInformoj::eventFilter(QObject* watched, QEvent* event) {
  if (memo1_ != nullptr && watched == memo1_->viewport() && event->type() == QEvent::Wheel) {
    ScrollMemo(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// As a live memo scrolls: the desktop's lines per notch, a turn upwards going back.
void TInformoj::ScrollMemo(int wheelDelta) {
  constexpr int kNotch = 120;
  const int turned = wheelRest_ + wheelDelta * QApplication::wheelScrollLines();
  wheelRest_ = turned % kNotch;
  QScrollBar* bar = memo1_->verticalScrollBar();
  bar->setValue(bar->value() - turned / kNotch * bar->singleStep());
}
