// SPDX-License-Identifier: GPL-2.0-or-later
#include "ludo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <cstdio>
#include <stdexcept>

#include "Info.h"
#include "ioerror.h"
#include "literoj.h"
#include "mediaplayer.h"
#include "plejbonaj.h"
#include "programwide.h"
#include "tiparoj.h"

// The pictures are built into a static library: their resource is registered here.
static void InitPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

using literfal::kCelAlto;
using literfal::kCelLargho;
constexpr int kAkcentStrio = 6;     // the accent line's rows that the base line leaves visible
const QColor kMarblua(0, 0, 128);   // navy
const QColor kHelverda(0, 255, 0);  // lime

// The client area of the game window: the outer frame of 544 x 460 less its frame,
// caption and menu bar.
constexpr int kKlientLargho = 544 - 8;
constexpr int kKlientAlto = 460 - 46;

// The resource name of a letter code's picture.
QString PictureName(int code) {
  if (literfal::IsAccented(static_cast<unsigned char>(code))) {
    const std::string_view name = literfal::AccentedName(static_cast<unsigned char>(code));
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
  }
  return QString(QChar(literfal::PictureLetter(static_cast<unsigned char>(code))));
}

// Loads a picture resource, a .bmp file, by its name.
QImage LoadPicture(const QString& name) {
  QImage picture;
  if (!picture.load(QStringLiteral(":/") + name, "BMP")) {
    throw std::runtime_error("Mankas la bildo " + name.toStdString());
  }
  return picture.convertToFormat(QImage::Format_RGB32);
}

// A file failure as the player reads it, in Esperanto:
// "Eraro 5 kun la dosiero LITERFAL.REZ: aliro rifuzita".
QString IoErrorMessage(const literfal::IoError& error) {
  return QStringLiteral("Eraro %1 kun la dosiero %2: %3")
      .arg(error.Number())
      .arg(QString::fromStdString(error.File()), QString::fromStdString(error.Kialo()));
}

// The windows still open without their faces, in whatever fontconfig gives instead; the
// player is told why they look wrong.
void WarnOfMissingFaces() {
  const QStringList missing = MissingFaces();
  if (missing.isEmpty()) return;
  std::fprintf(stderr,
               "literfal: mankas la tiparoj %s; instalu fonts-dejavu-extra kaj "
               "fonts-liberation2\n",
               qPrintable(missing.join(QStringLiteral(", "))));
}

// The virtual-key code of one of the game's keys (the arrows and the space bar); 0 for the
// others, which have no command.
int VirtualKeyFor(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Left:
      return literfal::kKlavoMaldekstren;
    case Qt::Key_Right:
      return literfal::kKlavoDekstren;
    case Qt::Key_Up:
      return literfal::kKlavoSupren;
    case Qt::Key_Down:
      return literfal::kKlavoSuben;
    case Qt::Key_Space:
      return literfal::kKlavoSpaco;
    default:
      return 0;
  }
}

// Writes the marks `mark` of an accent line, every other position a space so that each
// mark stays over its letter. The mark's own ink, not the font's line box, places it: its
// bottom on the last visible row of the item, or its top on the first when the mark is
// taller than the visible strip.
void DrawMarks(QPainter& painter, const QByteArray& accents, char mark, const QRect& rect) {
  if (!accents.contains(mark)) return;
  QByteArray only(accents.size(), ' ');
  for (qsizetype i = 0; i < accents.size(); ++i) {
    if (accents[i] == mark) only[i] = mark;
  }
  const QRect ink = painter.fontMetrics().boundingRect(QLatin1Char(mark));
  int baseline = rect.top() + kAkcentStrio - 1 - ink.bottom();
  if (baseline + ink.top() < rect.top()) baseline = rect.top() - ink.top();
  painter.drawText(QPoint(rect.left(), baseline), QString::fromLatin1(only));
}

}  // namespace

namespace ludo_detail {

TKlientejo::TKlientejo(QWidget* parent, PaintHandler onPaint)
    : QWidget(parent), onPaint_(std::move(onPaint)) {}

void TKlientejo::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  onPaint_(painter, event->rect());
}

TListDrawer::TListDrawer(QObject* parent, DrawHandler onDraw)
    : QStyledItemDelegate(parent), onDraw_(std::move(onDraw)) {}

void TListDrawer::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
  painter->save();
  onDraw_(*painter, index.row(), option.rect);
  painter->restore();
}

QSize TListDrawer::sizeHint(const QStyleOptionViewItem& /*option*/,
                            const QModelIndex& /*index*/) const {
  return {0, literfal::kEroAlto};
}

}  // namespace ludo_detail

TForm2::TForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo,
               TInformoj& informoj, const QString& musicFile)
    : TForm2(vortaro, hazardo, informoj, musicFile, MakeMusicEngine) {}

TForm2::TForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo,
               TInformoj& informoj, const QString& musicFile, TMediaPlayer::EngineMaker makeEngine)
    : ludo(vortaro, hazardo, *this), informoj_(informoj) {
  WarnOfMissingFaces();
  BuildComponents(std::move(makeEngine));
  BuildMenu();
  // The music is opened while the window's components are made; a failure ends the
  // start-up before any window is shown.
  MediaPlayer1->Open(musicFile);
  FormCreate();
}

// No focus report may reach the window while it is taken down.
TForm2::~TForm2() { disconnect(qApp, nullptr, this, nullptr); }

void TForm2::BuildComponents(TMediaPlayer::EngineMaker makeEngine) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("L I T E R F A L"));
  setFont(MsSansSerif(11));

  Klientejo = new ludo_detail::TKlientejo(
      this, [this](QPainter& painter, const QRect& dirty) { FormPaint(painter, dirty); });
  Klientejo->setObjectName(QStringLiteral("Klientejo"));
  QPalette palette = Klientejo->palette();
  palette.setColor(QPalette::Window, kMarblua);
  Klientejo->setPalette(palette);
  Klientejo->setAutoFillBackground(true);
  Klientejo->setFocusPolicy(Qt::NoFocus);
  setCentralWidget(Klientejo);

  Bevel1 = new QFrame(Klientejo);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(72, 0, 288, 400);
  Bevel1->hide();  // never drawn: only its corner counts

  Label1 = new QLabel(QStringLiteral("Muziko"), Klientejo);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(400, 352, 34, 13);

  Score = new QLabel(Klientejo);
  Score->setObjectName(QStringLiteral("Score"));
  Score->setFont(Arial(27));
  // The text's top at the label's top, as the label sizes itself: the digits' base line
  // stays one ascent below y 88.
  Score->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette scorePalette = Score->palette();
  scorePalette.setColor(QPalette::WindowText, kHelverda);
  Score->setPalette(scorePalette);
  Score->setGeometry(376, 88, 8, 32);

  ListBox1 = new QListWidget(Klientejo);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setGeometry(368, 168, literfal::kListLargho, literfal::kListAlto);
  ListBox1->setFont(Courier(11));
  ListBox1->setFocusPolicy(Qt::NoFocus);
  ListBox1->setSelectionMode(QAbstractItemView::NoSelection);
  ListBox1->setUniformItemSizes(true);
  ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ListBox1->setItemDelegate(new ludo_detail::TListDrawer(
      ListBox1, [this](QPainter& painter, int index, const QRect& rect) {
        ListBox1DrawItem(painter, index, rect);
      }));
  ListBox1->setEnabled(false);  // only so that it never takes the focus
  KeepLiveColours(ListBox1);

  MediaPlayer1 = new TMediaPlayer(Klientejo, std::move(makeEngine));
  MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
  MediaPlayer1->setGeometry(400, 368, 57, 30);
  MediaPlayer1->setFocusPolicy(Qt::NoFocus);
  for (QWidget* child : MediaPlayer1->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
  connect(MediaPlayer1, &TMediaPlayer::Notify, this, &TForm2::MediaPlayer1Notify);
  connect(MediaPlayer1, &TMediaPlayer::LoadFailed, this, &TForm2::MusicFailed);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(literfal::kKomencaIntervalo);
  Timer1->setTimerType(Qt::PreciseTimer);  // a coarse timer may tick up to 5 % early
  connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);

  setFocusPolicy(Qt::StrongFocus);
  move(61, 2);
}

void TForm2::BuildMenu() {
  NovaLudo1 = menuBar()->addMenu(QStringLiteral("&Elektu!"));
  NovaLudo1->setObjectName(QStringLiteral("NovaLudo1"));
  NovaLudo2 = NovaLudo1->addAction(QStringLiteral("&Nova Ludo"));
  Rezultoj1 = NovaLudo1->addAction(QStringLiteral("&Rezultoj"));
  Informoj1 = NovaLudo1->addAction(QStringLiteral("&Informoj"));
  Fino1 = NovaLudo1->addAction(QStringLiteral("&Fino"));
  NovaLudo2->setObjectName(QStringLiteral("NovaLudo2"));
  Rezultoj1->setObjectName(QStringLiteral("Rezultoj1"));
  Informoj1->setObjectName(QStringLiteral("Informoj1"));
  Fino1->setObjectName(QStringLiteral("Fino1"));
  connect(NovaLudo2, &QAction::triggered, this, &TForm2::NovaLudo2Click);
  connect(Rezultoj1, &QAction::triggered, this, &TForm2::Rezultoj1Click);
  connect(Informoj1, &QAction::triggered, this, &TForm2::Informoj1Click);
  connect(Fino1, &QAction::triggered, this, &TForm2::Fino1Click);
  // The client area below the menu bar is kKlientLargho x kKlientAlto, whatever height
  // the menu bar has on this desktop.
  resize(kKlientLargho, kKlientAlto + menuBar()->sizeHint().height());
}

void TForm2::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const literfal::IoError& error) {
    ShowErrorBox(this, IoErrorMessage(error));
  } catch (const std::exception& error) {
    ShowErrorBox(this, QString::fromUtf8(error.what()));
  }
}

// The 32 letter pictures by code, then the empty cell's; each also for twice the pixels.
void TForm2::FormCreate() {
  InitPictures();
  const QString twice = QStringLiteral("@2x");
  for (int code = 65; code <= 96; ++code) {
    Pictures[code] = LoadPicture(PictureName(code));
    pictures2x_[code] = LoadPicture(PictureName(code) + twice);
  }
  EmptyPicture = LoadPicture(QStringLiteral("PU"));
  emptyPicture2x_ = LoadPicture(QStringLiteral("PU") + twice);
}

void TForm2::FormActivate() {
  ludo.NovaLudo();
  emit LudoKomencita();
}

void TForm2::FormDeactivate() { ludo.Haltu(); }

QRect TForm2::CellRect(int row, int col) const {
  const QPoint origin = Bevel1->pos();
  return {origin.x() + kCelLargho * col, origin.y() + kCelAlto * row, kCelLargho, kCelAlto};
}

const QImage& TForm2::PictureFor(std::uint8_t code) const {
  if (code == literfal::kMalplena || code < 65 || code > 96) return EmptyPicture;
  return Pictures[code];
}

namespace {

// A picture as a screen of `scale` device pixels per pixel shows it in a cell of `pixels`
// device pixels, from the picture and the one for twice the pixels.
QImage ScaledPicture(const QImage& single, const QImage& twice, QSize pixels, qreal scale) {
  QImage shown;
  const int whole = qRound(scale);
  if (qFuzzyCompare(scale, qreal(whole)) && whole >= 1 && pixels == single.size() * whole) {
    // Each pixel a square of pixels: the strokes keep their widths exactly.
    const QImage& from = whole % 2 == 0 ? twice : single;
    const int factor = whole % 2 == 0 ? whole / 2 : whole;
    shown = factor == 1
                ? from
                : from.scaled(from.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  } else {
    // Pixels repeated by a fraction would make one stroke wider than another; reduced from
    // the picture for twice the pixels every stroke keeps its width, with soft edges.
    shown = twice.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  shown.setDevicePixelRatio(scale);
  return shown;
}

// The device pixels of a rectangle that `toDevice` maps onto the device: each edge is the
// device pixel line nearest to it. Two rectangles that share an edge share its pixel line
// too, so that cells stepping a fraction of a device pixel still touch without a gap.
QRect DevicePixels(const QTransform& toDevice, const QRect& rect) {
  const QPointF topLeft = toDevice.map(QPointF(rect.topLeft()));
  const QPointF bottomRight =
      toDevice.map(QPointF(rect.left() + rect.width(), rect.top() + rect.height()));
  return {QPoint(qRound(topLeft.x()), qRound(topLeft.y())),
          QPoint(qRound(bottomRight.x()) - 1, qRound(bottomRight.y()) - 1)};
}

}  // namespace

const QImage& TForm2::ShownPictureFor(std::uint8_t code, QSize pixels, qreal scale) {
  const bool empty = code == literfal::kMalplena || code < 65 || code > 96;
  if (scale == 1 && pixels == EmptyPicture.size()) return PictureFor(code);
  if (scale != shownScale_) {
    shownPictures_.clear();
    shownScale_ = scale;
  }
  QImage& shown = shownPictures_[{pixels.width(), pixels.height()}][empty ? 0 : code];
  if (shown.isNull()) {
    shown = empty ? ScaledPicture(EmptyPicture, emptyPicture2x_, pixels, scale)
                  : ScaledPicture(Pictures[code], pictures2x_[code], pixels, scale);
  }
  return shown;
}

// The cells row by row from the top, each picture at its cell's corner; the falling
// letter is part of the board. Each cell fills the device pixels between its edges, which
// its neighbours share: at 125 % a row steps 56.25 device pixels, so a row is 56 or 57
// pixels high as its edges fall, and none leaves a line of the window's navy below it.
void TForm2::FormPaint(QPainter& painter, const QRect& dirty) {
  const qreal scale = painter.device()->devicePixelRatioF();
  const QTransform toDevice = painter.deviceTransform();
  const QTransform fromDevice = toDevice.inverted();
  for (int row = 0; row < literfal::kLargho; ++row) {
    for (int col = 0; col < literfal::kLargho; ++col) {
      const QRect cell = CellRect(row, col);
      if (!cell.intersects(dirty)) continue;
      const QRect pixels = DevicePixels(toDevice, cell);
      painter.drawImage(fromDevice.map(QPointF(pixels.topLeft())),
                        ShownPictureFor(ludo.stato().Cell(row, col), pixels.size(), scale));
    }
  }
}

// A step of the letter empties the cell it leaves and then fills the cell it takes: the
// filled cell ends the step, and the step is painted at once in one paint, so that each
// step of a drop is seen.
void TForm2::ShowCell(int row, int col) {
  shownCells_ += CellRect(row, col);
  if (ludo.stato().Cell(row, col) != literfal::kMalplena) PaintShownCells();
}

void TForm2::PaintShownCells() {
  if (shownCells_.isEmpty()) return;
  Klientejo->repaint(shownCells_);
  shownCells_ = QRegion();
}

void TForm2::RedrawBoard() {
  shownCells_ = QRegion();
  Klientejo->repaint();
}

void TForm2::Timer1Timer() {
  Guarded([this] { ludo.Tiko(); });
  PaintShownCells();
}

void TForm2::FormKeyDown(int key) {
  const literfal::Komando komando = literfal::KomandoForKey(key);
  if (komando == literfal::Komando::Nenio) return;
  Guarded([this, komando] { ludo.Klavo(komando); });
  PaintShownCells();
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  const int key = VirtualKeyFor(event->key());
  if (literfal::KomandoForKey(key) == literfal::Komando::Nenio) {
    QMainWindow::keyPressEvent(event);
    return;
  }
  event->accept();
  FormKeyDown(key);
}

// A found word: the accent line first, then the base line 6 pixels lower, which covers
// the accent line but for its marks.
void TForm2::ListBox1DrawItem(QPainter& painter, int index, const QRect& rect) {
  const QListWidgetItem* item = ListBox1->item(index);
  if (item == nullptr) return;
  const QByteArray text = item->data(Qt::UserRole).toByteArray();
  QByteArray base = text;
  QByteArray accents(text.size(), ' ');
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    base[i] = literfal::BaseLetter(code);
    accents[i] = literfal::Mark(code);
  }
  const QPalette palette = ListBox1->palette();
  const QColor background = palette.color(QPalette::Active, QPalette::Base);
  painter.setFont(ListBox1->font());
  painter.setPen(palette.color(QPalette::Active, QPalette::Text));

  painter.setClipRect(rect);
  painter.fillRect(rect, background);
  DrawMarks(painter, accents, '^', rect);
  DrawMarks(painter, accents, '~', rect);

  const QRect lower = rect.translated(0, kAkcentStrio);
  painter.setClipRect(lower);
  painter.fillRect(lower, background);
  painter.drawText(lower, Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(base));
}

// The list shows the game's last words, each item's letter codes kept as they are for drawing.
void TForm2::ShowWords() {
  ListBox1->clear();
  for (const std::string& entry : ludo.LastajVortoj()) {
    const QByteArray text(entry.data(), static_cast<qsizetype>(entry.size()));
    auto* item = new QListWidgetItem(QString::fromLatin1(text));
    item->setData(Qt::UserRole, text);
    ListBox1->addItem(item);
  }
}

void TForm2::WordFound(std::string_view word) {
  if (MediaPlayer1->IsPlaying()) Beep();
  emit VortoTrovita(QByteArray(word.data(), static_cast<qsizetype>(word.size())));
}

void TForm2::ShowScore(std::int32_t score) {
  Score->setText(QString::number(score));
  Score->adjustSize();
}

void TForm2::StartTimer(std::int16_t milliseconds) { Timer1->start(milliseconds); }

void TForm2::StopTimer() { Timer1->stop(); }

// A new interval starts a running countdown again.
void TForm2::SetInterval(std::int16_t milliseconds) { Timer1->setInterval(milliseconds); }

// The end of a game, the timer already off: the music stopped, the box, then the score to
// the results.
void TForm2::GameOver(std::int32_t score) {
  MediaPlayer1->Stop();
  QMessageBox::information(
      this, QStringLiteral("literfal"),
      QString::fromLatin1(literfal::kLudoFinita.data(),
                          static_cast<qsizetype>(literfal::kLudoFinita.size())));
  emit LudoFinita(score);
}

void TForm2::Beep() { QApplication::beep(); }

void TForm2::MusicFailed(const QString& message) {
  ludo.Haltu();
  ShowErrorBox(this, message);
  QCoreApplication::exit(1);
}

// A piece that played to its end starts again from the beginning.
void TForm2::MediaPlayer1Notify(bool successful) {
  if (!successful) return;
  try {
    MediaPlayer1->Rewind();
    MediaPlayer1->Play();
  } catch (const std::exception&) {
    // Errors of the music device after it opened change nothing in the game.
  }
}

void TForm2::NovaLudo2Click() {
  Guarded([this] { FormActivate(); });
}

void TForm2::Rezultoj1Click() { emit RezultojPetitaj(); }

void TForm2::Informoj1Click() {
  Guarded([this] {
    ludo.Pauzu();
    informoj_.exec();
    ludo.Daurigu();
  });
}

void TForm2::Fino1Click() { QApplication::quit(); }

void TForm2::closeEvent(QCloseEvent* event) {
  event->accept();
  QApplication::quit();
}

bool TForm2::event(QEvent* event) {
  // The first game starts when the window is first shown, before its first paint.
  if (event->type() == QEvent::Show && !shownOnce_) {
    shownOnce_ = true;
    Guarded([this] { FormActivate(); });
  }
  return QMainWindow::event(event);
}

// Qt reports every change of the focused window, around modal boxes and other
// applications too; only the moves between the game window and the results window
// stop the game and start a new one. Another application (no focused window of ours)
// does not count as a move.
void TForm2::FocusWindowChanged(QWindow* now, const QWindow* results) {
  if (now == nullptr) return;
  QWindow* const game = windowHandle();
  const QWindow* const before = lastFocused_;
  lastFocused_ = now;
  if (before == game && now == results) {
    Guarded([this] { FormDeactivate(); });
  } else if (before != nullptr && before == results && now == game) {
    Guarded([this] { FormActivate(); });
  }
}

void ConnectResults(TForm2& form2, TREZULTOJ& rezultoj) {
  rezultoj.NomoOwner = &form2;
  QObject::connect(&form2, &TForm2::LudoFinita, &rezultoj, &TREZULTOJ::AldonuRezulton);
  QObject::connect(&form2, &TForm2::RezultojPetitaj, &rezultoj, [&rezultoj] {
    rezultoj.show();
    rezultoj.raise();
    rezultoj.activateWindow();
  });
  // Either window may go first: the game window ends the connection as it goes, the results
  // window is watched.
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &form2,
                   [&form2, results = QPointer<TREZULTOJ>(&rezultoj)](QWindow* now) {
                     form2.FocusWindowChanged(now, results ? results->windowHandle() : nullptr);
                   });
}
