// SPDX-License-Identifier: GPL-2.0-or-later
// The game window, the results window and the information window, driven as real
// widgets on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <QtMath>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string_view>

#include "Info.h"
#include "fixtures.h"
#include "informoj.h"
#include "ludo.h"
#include "mediaplayer.h"
#include "plejbonaj.h"
#include "programwide.h"
#include "testing.h"
#include "tiparoj.h"

namespace {

// Drives the three windows as a player would, with the letters, the music's clock and the ticks
// under the test's control. Each test calls Start, sets the board through S(), runs ticks or sends
// keys, then compares the state, the widgets' texts and grabbed pixels. A window that blocks is
// answered by a ModalDriver, whose handlers must be queued before the step that opens it. Files go
// to a temporary folder made afresh for every test.
const QRgb kYellow = qRgb(255, 255, 0);
// The ground around the board; the score's digits are found by looking for pixels that differ from
// it.
const QRgb kNavy = qRgb(0, 0, 128);

// Records the rectangles and regions of the paint events of a widget.
class PaintRecorder : public QObject {
 public:
  // Qt drops the filter when the recorder is destroyed, so a recorder local to a test may go
  // before its widget.
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // The rectangle only bounds what is painted, the region is its exact shape. Two cells that
      // touch at a corner would have a rectangle of four cells but a region of two.
      rects.push_back(static_cast<QPaintEvent*>(event)->rect());
      regions.push_back(static_cast<QPaintEvent*>(event)->region());
    }
    // False passes the event on, so the widget still paints itself and can be grabbed afterwards.
    return false;
  }
  std::vector<QRect> rects;
  std::vector<QRegion> regions;
};

// Handles the modal windows that open next, one handler each, in order.
class ModalDriver : public QObject {
 public:
  using Handler = std::function<void(QWidget*)>;
  // May be called again after the queue has run dry, which stopped the timer. The connection
  // outlives that stop, and Qt::UniqueConnection keeps the restart from adding a second one, which
  // would run Poll twice per timeout.
  void Expect(Handler handler) {
    handlers_.push_back(std::move(handler));
    if (!timer_.isActive()) {
      connect(&timer_, &QTimer::timeout, this, &ModalDriver::Poll, Qt::UniqueConnection);
      timer_.start(0);
    }
  }
  int handled = 0;
  bool Done() const { return handlers_.empty(); }

 private:
  // Runs inside the event loop of the modal window itself, while the code that opened the window
  // is still waiting for it to close.
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A window stays active until it has closed, so the last one served is passed over; otherwise
    // it would use up the handler meant for the next window.
    if (modal == nullptr || modal == last_ || handlers_.empty()) return;
    last_ = modal;
    // Taken out of the queue before it is called: a handler may spin the event loop and so bring
    // Poll back, which must then see the next handler at the front and not this one.
    Handler handler = std::move(handlers_.front());
    handlers_.pop_front();
    ++handled;
    handler(modal);
    if (handlers_.empty()) timer_.stop();
  }
  std::deque<Handler> handlers_;
  QTimer timer_;
  // Turns null when the window is deleted, so a later window created at the same address is not
  // mistaken for the one already served.
  QPointer<QWidget> last_;
};

// Types text into a widget key by key, for letters outside Latin-1 too.
void TypeText(QWidget* widget, const QString& text) {
  // The line edit takes the text of the event and not its key, so Qt::Key_unknown serves for
  // letters such as Ĉ that have no key code to give here.
  for (QChar ch : text) {
    QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, QString(ch),
                        Qt::NoModifier);
  }
}

// The smallest rectangle that holds every pixel of `area` not of the background colour.
QRect InkBox(const QImage& image, const QRect& area, QRgb background) {
  // Starts null, and uniting a null rectangle with a pixel gives that pixel, so an area without
  // ink returns an empty box. Ink at (3, 2) and (5, 4) gives the box from (3, 2), 3 wide and 3
  // high. The area must lie within the image. The mask leaves out the alpha byte, which differs
  // between image formats.
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if ((image.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// The last column that a label's caption inks, drawn as the label draws it but with room
// to spare.
int InkRight(const QLabel* label) {
  // The label under test would clip a caption too long for it, and its own picture could not show
  // the overflow. The copy has more than twice the width; its top-right pixel is taken as
  // background, which supposes a caption that starts at the left.
  QLabel wide(label->text());
  wide.setFont(label->font());
  wide.setAlignment(label->alignment());
  wide.resize(2 * label->width() + 20, label->height());
  const QImage image = wide.grab().toImage();
  return InkBox(image, image.rect(), image.pixel(image.width() - 1, 0)).right();
}

// One notch of the mouse wheel (negative: towards the player, down the text).
void Wheel(QWidget* widget, int delta) {
  // Goes straight to the given widget, wherever the real pointer is. A notch is 120 units; the
  // pixel delta stays null, so the scrolling follows from the notch alone.
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &wheel);
}

bool IsPlainAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() < 128; });
}

}  // namespace

class TestLudo : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  // Letters with a mark are stored as single bytes: "_" (95) is the marked U and "[" (91) the
  // marked S, so "A_TO" and "[IPO" are four cells each.
  literfal::Vortaro vortaro_ =
      literfal::Vortaro::FromWords({"A_TO", "[IPO", "KATO", "DOMO", "ARO"});
  // Deals the queued letters first. With nothing queued the tests count on a K.
  QueuedLetters letters_;
  FakeClock clock_;  // the music's
  std::unique_ptr<TInformoj> informoj_;
  std::unique_ptr<TestingForm2> form_;
  std::unique_ptr<TREZULTOJ> rezultoj_;

  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }
  literfal::Stato& S() { return form_->ludo.reguloj().stato; }

  // The three windows as start-up makes them, with the game window shown and focused
  // and its timer stopped, so that each test runs the ticks itself.
  void Start(bool stopTimer = true) {
    // The information window comes first because the game window is given a reference to it. For
    // the same reason an older game window must be gone before this line replaces the information
    // window.
    informoj_ = std::make_unique<TInformoj>();
    form_ = MakeForm();
    rezultoj_ = std::make_unique<TREZULTOJ>(Path("LITERFAL.REZ").toStdString());
    ConnectResults(*form_, *rezultoj_);
    form_->show();
    // Keys and the moves between windows depend on focus, so being visible is not enough. A
    // failure here leaves Start alone; the calling test still runs on.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    if (stopTimer) form_->Timer1->stop();
  }

  std::unique_ptr<TestingForm2> MakeForm() {
    // This constructor loads the music at once, so the file must already be there; init writes it.
    return std::make_unique<TestingForm2>(vortaro_, letters_, *informoj_, Path("muziko.mid"),
                                          clock_);
  }

  // One fixed format lets images be compared with ==. The tests use widget coordinates as pixel
  // coordinates, which holds at a device pixel ratio of 1.
  QImage Grab() { return form_->Klientejo->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // True when the grabbed cell shows exactly the given picture.
  bool CellShows(const QImage& grab, int row, int col, const QImage& picture) {
    // Looks at the grab it is given, so a change to the board needs a new Grab() before it can be
    // seen here.
    return grab.copy(form_->CellRect(row, col)) == picture.convertToFormat(QImage::Format_RGB32);
  }

  void Ticks(int count) {
    // Calls the timer's slot directly, without waiting. A tick that ends the game opens its boxes
    // inside this call and returns once they are closed.
    for (int i = 0; i < count; ++i) form_->Timer1Timer();
  }

  void PutRow(int row, int col, const char* letters) {
    // The word must fit between col and the ninth column. The cells are set without a repaint.
    for (int i = 0; letters[i] != '\0'; ++i)
      S().Cell(row, col + i) = static_cast<std::uint8_t>(letters[i]);
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    WriteFile(Path("muziko.mid"), MidiFile({60, 64, 67, 72}));
    // The queue outlives a test, and letters left over from one would be dealt in the next.
    letters_.queue.clear();
  }

  void cleanup() {
    // The game window goes first, as it refers to the information window. The temporary folder
    // stays until the next init replaces it.
    form_.reset();
    informoj_.reset();
    rezultoj_.reset();
  }

  void startUpPicture() {
    Start();
    QCOMPARE(form_->windowTitle(), QStringLiteral("L I T E R F A L"));
    QCOMPARE(form_->Klientejo->size(), QSize(536, 414));
    QCOMPARE(form_->ListBox1->geometry(), QRect(368, 168, 121, 104));
    QCOMPARE(form_->MediaPlayer1->geometry(), QRect(400, 368, 57, 30));
    QCOMPARE(form_->Label1->text(), QStringLiteral("Muziko"));
    QCOMPARE(form_->Score->pos(), QPoint(376, 88));
    QCOMPARE(form_->Score->text(), QStringLiteral("0"));
    QCOMPARE(form_->ListBox1->count(), 0);
    QCOMPARE(form_->Timer1->interval(), 500);

    const QImage grab = Grab();
    for (int row = 0; row < 9; ++row) {
      for (int col = 0; col < 9; ++col) {
        // The grid starts at x 72 with cells of 32 x 45. Cell (0, 0) reaches from (72, 0) to (103,
        // 44), and both of these corners must be yellow; a shift by one pixel would put a
        // neighbour's or the ground's pixel there.
        const QRect cell(72 + 32 * col, 45 * row, 32, 45);
        QCOMPARE(grab.pixel(cell.topLeft()), kYellow);
        QCOMPARE(grab.pixel(cell.bottomRight()), kYellow);
      }
    }
    // The first pixels outside the grid: 71 is left of it, 72 + 9 * 32 = 360 right of it, and 9 *
    // 45 = 405 below it.
    QCOMPARE(grab.pixel(71, 0), kNavy);
    QCOMPARE(grab.pixel(360, 0), kNavy);
    QCOMPARE(grab.pixel(72, 405), kNavy);
  }

  void picturesComeFromTheProgramsResources() {
    Start();
    const QStringList names = {"A", "B", "C",  "D",  "E",  "F",  "G",  "H",  "I", "J",
                               "K", "L", "M",  "N",  "O",  "P",  "R",  "S",  "T", "U",
                               "V", "Z", "SX", "GX", "CX", "HX", "UX", "JX", "PU"};
    for (const QString& name : names) {
      const QByteArray built = ReadFile(":/" + name);
      QVERIFY2(!built.isEmpty(), qPrintable(name));
      QCOMPARE(built, ReadFile(QStringLiteral(LITERFAL_PICTURES) + "/" + name + ".bmp"));
    }
    std::set<QByteArray> distinct;
    // 32 codes: the letters A to Z at 65 to 90 and the six marked ones at 91 to 96. Q, W, X and Y
    // have no picture of their own and show the A, so 28 different pictures remain.
    for (int code = 65; code <= 96; ++code) {
      const QImage& picture = form_->PictureFor(static_cast<std::uint8_t>(code));
      QCOMPARE(picture.size(), QSize(32, 45));
      for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 32; ++x) {
          const QRgb rgb = picture.pixel(x, y) & 0xFFFFFF;
          QVERIFY(rgb == 0 || rgb == 0xFFFFFF);
        }
      }
      if (code != 'Q' && code != 'W' && code != 'X' && code != 'Y') {
        distinct.insert(
            QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
      }
    }
    QCOMPARE(distinct.size(), std::size_t{28});
    for (char code : {'Q', 'W', 'X', 'Y'})
      QVERIFY(form_->PictureFor(code) == form_->PictureFor('A'));
    const QImage& empty = form_->PictureFor(' ');
    QCOMPARE(empty.size(), QSize(32, 45));
    for (int y = 0; y < 45; ++y) {
      for (int x = 0; x < 32; ++x) QCOMPARE(empty.pixel(x, y), kYellow);
    }
  }

  // The well painted on an image of each scale that screens offer, as a screen's window
  // paints it, also where the client area begins a fraction of a device pixel down the
  // window (below a menu bar 21 or 22 pixels high): each row and column of cells touches the
  // next, and no device pixel between them shows the window's navy. At 125 % a row steps
  // 56.25 device pixels.
  void wellCellsTouchAtEveryScale_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("top");  // the client area's top in the window
    for (const qreal scale : {1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 3.0}) {
      for (const int top : {0, 21, 22}) QTest::addRow("%g at %d", scale, top) << scale << top;
    }
  }

  void wellCellsTouchAtEveryScale() {
    QFETCH(qreal, scale);
    QFETCH(int, top);
    Start();
    for (int row = 0; row < 9; ++row) {
      for (int col = 0; col < 9; ++col) S().Cell(row, col) = (row + col) % 2 == 0 ? 'M' : ' ';
    }
    const QSize size(form_->Klientejo->width(), top + form_->Klientejo->height());
    QImage shown((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
    shown.setDevicePixelRatio(scale);
    shown.fill(kNavy);
    {
      QPainter painter(&shown);
      painter.translate(0, top);
      form_->FormPaint(painter, form_->Klientejo->rect());
    }
    // The well from its first whole device pixel to its last.
    const QRectF well(72 * scale, top * scale, 288 * scale, 405 * scale);
    const QRect inside(QPoint(qCeil(well.left()), qCeil(well.top())),
                       QPoint(qFloor(well.right()) - 1, qFloor(well.bottom()) - 1));
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      for (int x = inside.left(); x <= inside.right(); ++x) {
        if (shown.pixel(x, y) == kNavy)
          QFAIL(qPrintable(QStringLiteral("navy at %1, %2 of the well").arg(x).arg(y)));
      }
    }
  }

  void firstShowStartsTheFirstGame() {
    informoj_ = std::make_unique<TInformoj>();
    form_ = MakeForm();
    // No text at all, as against the "0" a started game shows: the first game begins with the
    // first showing and not in the constructor.
    QCOMPARE(form_->Score->text(), QString());
    QVERIFY(!form_->Timer1->isActive());  // no tick before the first game
    // Start makes a new information window, and the old game window still refers to the present
    // one.
    form_.reset();
    Start(false);
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(form_->Score->text(), QStringLiteral("0"));
  }

  // The first argument is the window that has the focus now, null while another program has it;
  // the second is the results window. What counts is the last window of this program that had the
  // focus, so a null in between changes nothing.
  void anotherProgramInBetweenCountsAsNoMove() {
    Start(false);
    form_->Timer1->stop();
    Ticks(3);
    form_->Timer1->start();
    // Shown for the sake of windowHandle(), which is null until a widget has a native window.
    rezultoj_->show();
    QWindow* game = form_->windowHandle();
    QWindow* results = rezultoj_->windowHandle();
    form_->FocusWindowChanged(nullptr, results);  // another program in front: the game goes on
    form_->FocusWindowChanged(game, results);
    QVERIFY(form_->Timer1->isActive());
    // The letter is still on row 1, where three ticks had put it: going from the game to another
    // program and back is no return from the results.
    QCOMPARE(S().Cell(1, 5), 'K');
    form_->FocusWindowChanged(nullptr, results);
    form_->FocusWindowChanged(results, results);  // from the game window, by way of another program
    QVERIFY(!form_->Timer1->isActive());
    form_->FocusWindowChanged(nullptr, results);
    form_->FocusWindowChanged(game, results);  // back from the results window: a new game
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(S().Cell(1, 5), ' ');
  }

  void menuHasItsFourCommands() {
    Start();
    // NovaLudo1 is the menu itself; the command that starts a new game is NovaLudo2.
    QCOMPARE(form_->NovaLudo1->title(), QStringLiteral("&Elektu!"));
    QStringList captions;
    for (QAction* action : form_->NovaLudo1->actions()) captions << action->text();
    QCOMPARE(captions, QStringList({"&Nova Ludo", "&Rezultoj", "&Informoj", "&Fino"}));
  }

  void firstLetterEntersAtTheSecondTick() {
    Start();
    letters_.queue = {'D'};
    Ticks(1);
    // A Y of -1 means that no letter is on the board yet. The first tick leaves it so, the second
    // puts the letter on row 0, column 5, and each further tick moves it down a row.
    QCOMPARE(S().Y, -1);
    QVERIFY(CellShows(Grab(), 0, 5, form_->PictureFor(' ')));
    Ticks(1);
    QCOMPARE(S().Cell(0, 5), 'D');
    QVERIFY(CellShows(Grab(), 0, 5, form_->PictureFor('D')));
    // If both pictures were the same, the two cell checks above would pass whatever was drawn.
    QVERIFY(form_->PictureFor('D') != form_->PictureFor(' '));
  }

  // The cell the letter leaves and the cell it takes, in one paint at once.
  void aTickDrawsOnlyItsCellsAtOnce() {
    Start();
    Ticks(2);
    PaintRecorder recorder(form_->Klientejo);
    // No events are processed between this call and the check, so the paint must happen within the
    // tick; one merely scheduled would not be recorded yet.
    form_->Timer1Timer();  // row 0 to row 1
    QCOMPARE(recorder.regions,
             (std::vector<QRegion>{QRegion(form_->CellRect(0, 5)) + form_->CellRect(1, 5)}));
  }

  void arrowKeysMoveTradeAndDrop() {
    Start();
    // D is the first letter to fall and M is what the Up key trades it for. After that the queue
    // is empty.
    letters_.queue = {'D', 'M'};
    QWindow* window = form_->windowHandle();
    Ticks(1);
    QTest::keyClick(window, Qt::Key_Left);  // no letter on the board yet
    QCOMPARE(S().X, 5);
    // Three ticks in all: none, row 0, row 1.
    Ticks(2);  // row 1
    QTest::keyClick(window, Qt::Key_Left);
    QCOMPARE(S().X, 4);
    QCOMPARE(S().Cell(1, 5), ' ');
    QCOMPARE(S().Cell(1, 4), 'D');
    QTest::keyClick(window, Qt::Key_Right);
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(S().X, 6);
    // Trades the falling letter for the next one in the queue, at the same place.
    QTest::keyClick(window, Qt::Key_Up);
    QCOMPARE(S().Cell(1, 6), 'M');
    QVERIFY(CellShows(Grab(), 1, 6, form_->PictureFor('M')));
    PaintRecorder recorder(form_->Klientejo);
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(S().Y, 8);
    QCOMPARE(S().Cell(8, 6), 'M');
    // Every step of the drop is painted, each in one paint of its two cells.
    QCOMPARE(recorder.regions.size(), std::size_t{7});
    for (int step = 0; step < 7; ++step) {
      QCOMPARE(recorder.regions[step],
               QRegion(form_->CellRect(1 + step, 6)) + form_->CellRect(2 + step, 6));
    }
    const QImage grab = Grab();
    QVERIFY(CellShows(grab, 8, 6, form_->PictureFor('M')));
    QVERIFY(CellShows(grab, 1, 6, form_->PictureFor(' ')));

    Ticks(3);  // the next letter, on row 0 and then row 1
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(S().Y, 8);
    // Column 5 again: the next letter enters there, although the one before was dropped in column
    // 6. Down drops a letter just as Space does.
    QCOMPARE(S().Cell(8, 5), 'K');
    QTest::keyClick(window, Qt::Key_A);  // no command
    QCOMPARE(S().Cell(8, 5), 'K');
  }

  void cascadeIsListedWordByWordWithItsMarks() {
    Start();
    PutRow(8, 0, "A_TO");
    PutRow(7, 0, "[IP");
    // Row 7 lacks its fourth letter, which waits on row 6, so [IPO does not stand in a row at the
    // start. It is found second, when A_TO has gone and the letters have come down to row 8. Both
    // words come out of a single tick and add 16 + 16 to the score.
    S().Cell(6, 3) = 'O';
    PaintRecorder recorder(form_->Klientejo);
    Ticks(1);
    QCOMPARE(form_->ListBox1->count(), 2);
    QCOMPARE(form_->ListBox1->item(0)->text(), QStringLiteral("A_TO 16"));
    QCOMPARE(form_->ListBox1->item(1)->text(), QStringLiteral("[IPO 16"));
    QCOMPARE(form_->Score->text(), QStringLiteral("32"));
    QCOMPARE(form_->Timer1->interval(), 450);
    const QRect whole = form_->Klientejo->rect();
    // Other paints may be among those recorded, so the ones that cover the whole client area are
    // counted and not the list's length.
    QCOMPARE(std::count(recorder.rects.begin(), recorder.rects.end(), whole), 2);  // once per word
    QVERIFY(CellShows(Grab(), 8, 0, form_->PictureFor(' ')));

    // The marks stand in the 6 rows above their letters: "~" over the U of A_TO, "^"
    // over the S of [IPO, nothing over the plain letters.
    QImage list =
        form_->ListBox1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int advance = QFontMetrics(form_->ListBox1->font()).horizontalAdvance(QLatin1Char('M'));
    // Looks for dark pixels in the top 6 rows of one letter's place. The places follow from the
    // fixed pitch of the list's font: position 1 of an item reaches from one advance after its
    // left edge to two.
    auto inkAbove = [&](int item, int position) {
      const QRect rect = form_->ListBox1->visualItemRect(form_->ListBox1->item(item));
      for (int y = rect.top(); y < rect.top() + 6; ++y) {
        for (int x = rect.left() + advance * position; x < rect.left() + advance * (position + 1);
             ++x) {
          if (qGray(list.pixel(x, y)) < 160) return true;
        }
      }
      return false;
    };
    QVERIFY(!inkAbove(0, 0));
    QVERIFY(inkAbove(0, 1));
    QVERIFY(!inkAbove(0, 2));
    QVERIFY(inkAbove(1, 0));
    QVERIFY(!inkAbove(1, 1));
  }

  void listKeepsTheLastFourWords() {
    Start();
    for (int i = 1; i <= 5; ++i) form_->ludo.WordFound("KATO", i);
    QCOMPARE(form_->ListBox1->count(), 4);
    QCOMPARE(form_->ListBox1->item(0)->text(), QStringLiteral("KATO 2"));
    QCOMPARE(form_->ListBox1->item(3)->text(), QStringLiteral("KATO 5"));
  }

  void beepOnlyWhileTheMusicPlays() {
    Start();
    form_->ludo.WordFound("KATO", 8);
    QCOMPARE(form_->beeps, 0);
    form_->MediaPlayer1->Play();
    QVERIFY(form_->MediaPlayer1->IsPlaying());
    form_->ludo.WordFound("DOMO", 8);
    QCOMPARE(form_->beeps, 1);
    form_->MediaPlayer1->Pause();
    form_->ludo.WordFound("ARO", 8);
    QCOMPARE(form_->beeps, 1);
  }

  void newGameMidGameKeepsTheInterval() {
    Start(false);
    form_->Timer1->stop();
    Ticks(4);
    form_->ludo.WordFound("KATO", 16);
    form_->ludo.IntervalChanged(5000);
    form_->Timer1->setTimerType(Qt::PreciseTimer);
    form_->Timer1->start();
    QTest::qWait(100);
    const int remaining = form_->Timer1->remainingTime();
    form_->NovaLudo2->trigger();
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(form_->Timer1->interval(), 5000);
    QVERIFY(form_->Timer1->remainingTime() <= remaining);  // the running countdown goes on
    QCOMPARE(form_->ListBox1->count(), 0);
    QCOMPARE(form_->Score->text(), QStringLiteral("0"));
    QCOMPARE(S().Y, -1);
    const QImage grab = Grab();
    for (int row = 0; row < 9; ++row) QVERIFY(CellShows(grab, row, 5, form_->PictureFor(' ')));
  }

  void informojPausesAndResumesTheSameGame() {
    Start(false);
    form_->Timer1->stop();
    letters_.queue = {'D'};
    Ticks(3);
    form_->Timer1->start();
    const literfal::Stato before = S();
    bool timerWasOff = false;
    QWidget* shown = nullptr;
    ModalDriver driver;
    driver.Expect([&](QWidget* modal) {
      timerWasOff = !form_->Timer1->isActive();
      shown = modal;
      informoj_->reject();
    });
    form_->Informoj1->trigger();
    QCOMPARE(shown, informoj_.get());
    QVERIFY(timerWasOff);
    // The rules as core/informoj.h has them, which the console and the web page show too.
    QStringList rules;
    for (const std::string_view line : literfal::kFenestraRegulTeksto)
      rules << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    QCOMPARE(informoj_->Memo1()->toPlainText().split('\n'), rules);
    QCOMPARE(informoj_->windowTitle(), QStringLiteral("Informoj"));
    QCOMPARE(informoj_->size(), QSize(536, 416));
    QCOMPARE(informoj_->Label12()->text(), QStringLiteral("por Windows 95, 98, NT"));
    QCOMPARE(informoj_->Label10()->text(), QStringLiteral("La ruloj de la ludo:"));
    QCOMPARE(informoj_->Label13()->text(), QStringLiteral("Verkita de"));
    QCOMPARE(informoj_->Memo1()->geometry(), QRect(16, 200, 353, 193));
    QVERIFY(!informoj_->Memo1()->isEnabled());
    QVERIFY(form_->Timer1->isActive());
    QVERIFY(S().KRUCVORTO == before.KRUCVORTO);
    QCOMPARE(S().Y, before.Y);
    QCOMPARE(S().LET, before.LET);
  }

  void rezultojAndBackStartsANewGameWithoutOfferingTheScore() {
    Start(false);
    form_->Timer1->stop();
    Ticks(3);
    // Enough for the second place in the table. Had the score been offered, a name would have been
    // asked for and the file written; the last line checks that there is no file.
    S().REZULTO = 4500;
    form_->Timer1->start();
    form_->Rezultoj1->trigger();
    QVERIFY(QTest::qWaitForWindowActive(rezultoj_.get()));
    QVERIFY(!form_->Timer1->isActive());
    const QStringList lines = rezultoj_->Memo1()->toPlainText().split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("  5000 Profesoro Arbaro"));
    QCOMPARE(lines[4], QStringLiteral("  1000 Maro Kvietan"));

    form_->activateWindow();
    // Getting the focus back from the results window is what starts the new game, so the test has
    // to wait for it before looking at the state.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(S().REZULTO, 0);
    QCOMPARE(S().Y, -1);
    QCOMPARE(S().Cell(3, 5), ' ');
    QVERIFY(!QFile::exists(Path("LITERFAL.REZ")));
  }

  void modalBoxesDoNotStartANewGame() {
    Start(false);
    ModalDriver driver;
    // Queued first, since the message box below blocks until someone accepts it.
    driver.Expect([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    form_->Timer1->stop();
    Ticks(3);
    QMessageBox::information(form_.get(), "literfal", "x");
    // Gives focus changes that arrive late the time to do their harm, if they would start a new
    // game.
    QTest::qWait(50);
    QCOMPARE(S().Cell(1, 5), 'K');
    QCOMPARE(S().REZULTO, 0);
  }

  void gameOverAsksForTheNameAndSavesTheTable() {
    Start();
    form_->MediaPlayer1->Play();
    // The cell where a letter enters is taken, so the next tick ends the game.
    S().Cell(0, 5) = 'K';
    S().Cell(1, 5) = 'K';
    S().REZULTO = 2500;
    QString boxText;
    QString caption, prompt;
    bool stoppedBeforeTheBox = false;
    ModalDriver driver;
    // The message comes first, then the question for the name; the handlers must stand in this
    // order, as each casts its window to the kind it expects.
    driver.Expect([&](QWidget* modal) {
      stoppedBeforeTheBox = !form_->Timer1->isActive() && !form_->MediaPlayer1->IsPlaying();
      boxText = static_cast<QMessageBox*>(modal)->text();
      static_cast<QMessageBox*>(modal)->accept();
    });
    driver.Expect([&](QWidget* modal) {
      auto* dialog = static_cast<QInputDialog*>(modal);
      caption = dialog->windowTitle();
      prompt = dialog->labelText();
      TypeText(dialog->findChild<QLineEdit*>(), QStringLiteral("Ĉiu Ŝanĝo"));
      dialog->accept();
    });
    // Start had stopped the timer. It has to run here, or the check that the game stops it before
    // the box would prove nothing.
    form_->Timer1->start();
    Ticks(1);
    QCOMPARE(driver.handled, 2);
    QVERIFY(stoppedBeforeTheBox);
    QCOMPARE(boxText, QStringLiteral("La ludo estas finita"));
    QCOMPARE(caption, QStringLiteral("Nomo"));
    QCOMPARE(prompt, QStringLiteral("Vian nomon, mi petas"));
    QVERIFY(!form_->Timer1->isActive());

    // 2500 takes the fourth place and pushes out the entry of 1000. The name is stored as UTF-8.
    // Its literal is split after \x9C because the "a" that follows is a hexadecimal digit and
    // would be read as part of the escape.
    const QByteArray expected = ResultEntry("Profesoro Arbaro", 5000) +
                                ResultEntry("Kapitano Stelaro", 4000) +
                                ResultEntry("Ana Florbeda", 3000) +
                                ResultEntry(
                                    "\xC4\x88iu \xC5\x9C"
                                    "an\xC4\x9Do",
                                    2500) +
                                ResultEntry("Lino Parvo", 2000);
    QCOMPARE(ReadFile(Path("LITERFAL.REZ")), expected);
    QCOMPARE(rezultoj_->Memo1()->toPlainText().split('\n').at(3),
             QStringLiteral("  2500 Ĉiu Ŝanĝo"));

    // The final board stays and keys do nothing.
    const auto board = S().KRUCVORTO;
    QTest::keyClick(form_->windowHandle(), Qt::Key_Left);
    // The comparison is with a copy taken after the game ended, so a key that still moved a letter
    // would show.
    QVERIFY(S().KRUCVORTO == board);
  }

  void cancelEntersAnEmptyName() {
    Start();
    S().Cell(0, 5) = 'K';
    S().REZULTO = 1000;
    ModalDriver driver;
    driver.Expect([](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); });
    driver.Expect([](QWidget* modal) {
      // Typed in vain: after a Cancel the text in the field must not reach the table.
      TypeText(modal->findChild<QLineEdit*>(), QStringLiteral("Ana"));
      static_cast<QDialog*>(modal)->reject();
    });
    Ticks(1);
    QCOMPARE(driver.handled, 2);
    // Equal to place 5: asked for, the table unchanged and written again.
    const QByteArray defaults = ResultEntry("Profesoro Arbaro", 5000) +
                                ResultEntry("Kapitano Stelaro", 4000) +
                                ResultEntry("Ana Florbeda", 3000) +
                                ResultEntry("Lino Parvo", 2000) + ResultEntry("Maro Kvietan", 1000);
    QCOMPARE(ReadFile(Path("LITERFAL.REZ")), defaults);

    // A new game in the same windows, now one point above the fifth place, so this time the empty
    // name does enter the table.
    form_->NovaLudo2->trigger();
    S().Cell(0, 5) = 'K';
    S().REZULTO = 1001;
    driver.Expect([](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); });
    driver.Expect([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    Ticks(1);
    // An entry has 56 bytes, so the fifth starts at byte 224. Its first byte is the length of the
    // name and its last four, from 52 on, hold the score.
    const QByteArray fifth = ReadFile(Path("LITERFAL.REZ")).mid(4 * 56, 56);
    QCOMPARE(fifth.at(0), '\0');  // the name's length; the bytes after it carry no meaning
    QCOMPARE(fifth.mid(52), ResultEntry("", 1001).mid(52));
  }

  // A save that fails: the results file in a folder that is not there, and a symbolic link
  // LITERFAL.REZ that leads nowhere a save could reach, which stays as it was.
  void aFailedSaveIsShownAndTheGameGoesOn_data() {
    QTest::addColumn<QString>("link");  // what LITERFAL.REZ holds; empty: no link
    QTest::addColumn<QString>("file");  // the results file the game is given
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << ""
                               << "no-such-folder/LITERFAL.REZ"
                               << "Eraro 2 kun la dosiero %1/no-such-folder/LITERFAL.REZ: "
                                  "dosiero ne trovita";
    QTest::newRow("link into no folder") << "usb/LITERFAL.REZ"
                                         << "LITERFAL.REZ"
                                         << "Eraro 3 kun la dosiero %1/LITERFAL.REZ: simbola "
                                            "ligilo al %1/usb/LITERFAL.REZ, kies dosierujo mankas";
    QTest::newRow("links in a loop")
        << "LITERFAL.REZ"
        << "LITERFAL.REZ"
        << "Eraro 3 kun la dosiero %1/LITERFAL.REZ: la simbolaj ligiloj formas ciklon";
  }

  void aFailedSaveIsShownAndTheGameGoesOn() {
    QFETCH(QString, link);
    QFETCH(QString, file);
    QFETCH(QString, message);
    Start();
    if (!link.isEmpty()) QVERIFY(QFile::link(link, Path("LITERFAL.REZ")));
    const auto names = [this] {
      return QDir(dir_->path())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    const QStringList before = names();
    rezultoj_ = std::make_unique<TREZULTOJ>(dir_->filePath(file).toStdString());
    ConnectResults(*form_, *rezultoj_);
    S().Cell(0, 5) = 'K';
    S().REZULTO = 3000;
    QString error;
    ModalDriver driver;
    driver.Expect([](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); });
    driver.Expect([](QWidget* modal) { static_cast<QDialog*>(modal)->accept(); });
    driver.Expect([&](QWidget* modal) {
      error = static_cast<QMessageBox*>(modal)->text();
      static_cast<QMessageBox*>(modal)->accept();
    });
    Ticks(1);
    QCOMPARE(driver.handled, 3);
    // In Esperanto, plain ASCII: the classic number, the file and what went wrong.
    QCOMPARE(error, message.arg(dir_->path()));
    QVERIFY(IsPlainAscii(error));
    QCOMPARE(rezultoj_->PLEJ.Score(3), 3000);  // the table keeps the new entry
    if (!link.isEmpty()) QVERIFY(QFileInfo(Path("LITERFAL.REZ")).isSymLink());
    QCOMPARE(names(), before);  // nothing written, the link as it was
  }

  // A save held up for seconds by slow storage (a real save, enter_result, its fsync delayed
  // by strace) while this game saves: the game's save waits as long as it takes, says so
  // after a moment, and both results are in the file.
  void aSaveWaitsForASlowOneAndSaysSo_data() {
    // In seconds; the test turns it into the microseconds that strace takes, 2.5 into 2500000.
    QTest::addColumn<double>("delay");
    QTest::newRow("2.5 s") << 2.5;
    QTest::newRow("10 s") << 10.0;
  }

  void aSaveWaitsForASlowOneAndSaysSo() {
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
      QSKIP("strace is missing");
    QFETCH(double, delay);
    Start();
    QProcess slow;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The leak check of the address sanitizer cannot work in a process that is being traced, and
    // would make a sanitized helper fail for that reason alone.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    slow.setProcessEnvironment(env);
    // The delay is put before the first fsync only, and -f follows child processes. The helper
    // saves 3500 points under the name Malrapida in the same file that this game will use.
    slow.start(QStringLiteral("strace"),
               {"-f", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                QStringLiteral("inject=fsync:delay_enter=%1:when=1").arg(qint64(delay * 1e6)),
                QStringLiteral(LITERFAL_ENTER_RESULT), Path("LITERFAL.REZ"), "Malrapida", "3500"});
    // In its fsync once its new file is there.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(dir_->path())
                                  .entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)
                                  .isEmpty(),
                             30000);
    // The temporary file exists a little before the fsync on it begins, so the helper is given
    // time to get there.
    QTest::qWait(300);

    S().Cell(0, 5) = 'K';
    S().REZULTO = 2500;
    QString notice;
    bool slowStillSaving = false;
    ModalDriver driver;
    driver.Expect([](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); });
    driver.Expect([](QWidget* modal) {
      TypeText(modal->findChild<QLineEdit*>(), QStringLiteral("Fenestra"));
      static_cast<QDialog*>(modal)->accept();
    });
    // Leaves the notice open: it has to go away by itself when the other save is done. Whether the
    // helper still runs is noted at this moment, as proof that the game was waiting for it.
    driver.Expect([&](QWidget* modal) {
      notice = static_cast<QProgressDialog*>(modal)->labelText();
      slowStillSaving = slow.state() != QProcess::NotRunning;
    });
    // Covers the end of the game, the name, the wait and the save, and returns when all of them
    // are done.
    Ticks(1);
    QCOMPARE(driver.handled, 3);
    QCOMPARE(notice, QStringLiteral("Atendu, mi petas: alia ludo nun konservas la rezultojn."));
    QVERIFY(slowStillSaving);
    QVERIFY(QApplication::activeModalWidget() == nullptr);  // the notice is gone
    QVERIFY(slow.waitForFinished(30000));
    QCOMPARE(slow.exitCode(), 0);
    // Both new names appear, so the table was read after the helper had written it. With two
    // entries added, those of 2000 and 1000 drop out.
    QCOMPARE(rezultoj_->Memo1()->toPlainText(),
             QStringLiteral("  5000 Profesoro Arbaro\n  4000 Kapitano Stelaro\n  3500 Malrapida\n"
                            "  3000 Ana Florbeda\n  2500 Fenestra"));
    const auto& saved = rezultoj_->PLEJ.bytes;
    QCOMPARE(ReadFile(Path("LITERFAL.REZ")),
             QByteArray(reinterpret_cast<const char*>(saved.data()), qsizetype(saved.size())));
    // Hidden files are listed too, so a temporary or lock file left behind by either save would
    // show up here.
    const QStringList left = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList({"LITERFAL.REZ", "muziko.mid"}));
  }

  // A name holding a CR or an LF, another control character or a Unicode line break shows
  // each as "?", as the console program does: the five lines stay five. So does each
  // bidirectional control, which would show the name the other way round.
  void resultLinesShowLineBreaksInNamesAsQuestionMarks() {
    const QByteArray controls = QByteArray("A\r\nB") + char(0x85) + 'C';  // 0x85 read as Latin-1
    const QByteArray unicodeBreaks = QStringLiteral("D\u2028E\u2029F").toUtf8();
    const QByteArray bidirectional = QStringLiteral("\u202EIJ\u2066K\u200FL").toUtf8();
    WriteFile(Path("LITERFAL.REZ"), ResultEntry(controls, 5000) + ResultEntry(unicodeBreaks, 4000) +
                                        ResultEntry("G\tH", 3000) +
                                        ResultEntry(bidirectional, 2000) +
                                        ResultEntry("Maro", 1000));
    Start();
    rezultoj_->FormActivate();
    QCOMPARE(rezultoj_->Memo1()->document()->blockCount(), 5);
    QCOMPARE(
        rezultoj_->Memo1()->toPlainText(),
        QStringLiteral("  5000 A??B?C\n  4000 D?E?F\n  3000 G?H\n  2000 ?IJ?K?L\n  1000 Maro"));
  }

  // The start-up shows only the game window: the other two make their components at their
  // first showing, and those show with them. The table is loaded all the same.
  void hiddenWindowsMakeTheirComponentsWhenFirstShown() {
    Start();
    // Has to come before any accessor such as Memo1(), which makes the components of a window that
    // was not shown yet.
    QVERIFY(informoj_->findChildren<QWidget*>().isEmpty());
    QVERIFY(rezultoj_->findChildren<QWidget*>().isEmpty());
    QCOMPARE(rezultoj_->PLEJ.Score(1), 5000);

    informoj_->show();
    QVERIFY(QTest::qWaitForWindowExposed(informoj_.get()));
    const QList<QLabel*> labels = informoj_->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 18);
    // A child added to a window during its showing stays hidden unless it is shown as well, so
    // each label is asked and not only the window.
    for (const QLabel* label : labels)
      QVERIFY2(label->isVisible(), qPrintable(label->objectName()));
    QVERIFY(informoj_->Memo1()->isVisible());
    informoj_->hide();
    informoj_->show();  // made once: shown again, nothing is added
    QCOMPARE(informoj_->findChildren<QLabel*>().size(), 18);
    QCOMPARE(informoj_->findChildren<QPlainTextEdit*>().size(), 1);

    form_->Rezultoj1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(rezultoj_.get()));
    QCOMPARE(rezultoj_->findChildren<QPlainTextEdit*>().size(), 1);
    QVERIFY(rezultoj_->Memo1()->isVisible());
    QCOMPARE(rezultoj_->Memo1()->toPlainText().split('\n').size(), 5);
  }

  // Asks for the memo before the first showing, so its font and settings are those it is made
  // with; its place in the window is checked once the window is visible.
  void resultsMemoSettings() {
    Start();
    QCOMPARE(rezultoj_->windowTitle(), QStringLiteral("REZULTOJ"));
    QCOMPARE(rezultoj_->Memo1()->toPlainText(), QString());  // one empty line until filled
    QVERIFY(!rezultoj_->Memo1()->isEnabled());
    QCOMPARE(rezultoj_->Memo1()->font().pixelSize(), 16);
    QVERIFY(QFontInfo(rezultoj_->Memo1()->font()).fixedPitch());
    QCOMPARE(rezultoj_->Memo1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(rezultoj_->size(), QSize(297, 160));
    rezultoj_->show();
    QCOMPARE(rezultoj_->Memo1()->geometry(), rezultoj_->rect());
    rezultoj_->resize(400, 200);
    QTRY_COMPARE(rezultoj_->Memo1()->size(), QSize(400, 200));
  }

  // The silent engine runs on clock_, so the music moves on only in Advance. Notifications arrive
  // through the event loop, which is why the test processes events or uses QTRY before it relies
  // on them.
  void musicPlaysPausesEndsAndLoops() {
    Start();
    TMediaPlayer* player = form_->MediaPlayer1;
    QVERIFY(!player->IsPlaying());  // nothing sounds until Play
    QVERIFY(player->PlayButton()->isEnabled());
    QVERIFY(!player->PauseButton()->isEnabled());
    QCOMPARE(player->PlayButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(player->PauseButton()->focusPolicy(), Qt::NoFocus);

    player->PlayButton()->click();
    QVERIFY(player->IsPlaying());
    QVERIFY(!player->PlayButton()->isEnabled());
    QVERIFY(player->PauseButton()->isEnabled());
    clock_.Advance(0.5);
    player->PauseButton()->click();
    QVERIFY(!player->IsPlaying());
    QVERIFY(player->PlayButton()->isEnabled());
    QCoreApplication::processEvents();  // the pause's unsuccessful notification
    QVERIFY(!player->IsPlaying());      // is no end of the piece: MediaPlayer1Notify ignores it
    // Half a second into the piece, or 480 ticks at a beat of 480 ticks and half a second. The
    // rounds below use it as a mark.
    const int paused = player->Position();
    QVERIFY(paused > 0);
    player->PlayButton()->click();
    QVERIFY(player->Position() >= paused);  // plays on from where it was

    // The piece (2 s) ends: MediaPlayer1Notify rewinds and plays it again, and the buttons
    // stay as the end left them.
    QSignalSpy notifications(player, &TMediaPlayer::Notify);
    // Counts the notifications whose argument is true, the ends of the piece; a pause or a stop
    // sends false.
    auto ends = [&] {
      return std::count_if(
          notifications.begin(), notifications.end(),
          [](const QList<QVariant>& arguments) { return arguments.at(0).toBool(); });
    };
    for (int round = 1; round <= 2; ++round) {
      // Well past the end of a piece of 2 s. The next round of the music starts when the
      // notification is delivered, so the time beyond the end is not carried into it.
      clock_.Advance(3.0);
      QTRY_COMPARE(ends(), round);
      QCOMPARE(notifications.size(), round);  // every one an end of the piece
      QVERIFY(player->IsPlaying());
      // The buttons are as the end set them although the music plays again: Play can be pressed,
      // Pause cannot. The click further down depends on this.
      QVERIFY(player->PlayButton()->isEnabled());
      QVERIFY(!player->PauseButton()->isEnabled());
      clock_.Advance(0.25);
      QVERIFY(player->IsPlaying());
      // A quarter of a second after the restart the position must lie before the half second of
      // the pause. Without the rewind it would stand at the end of the piece.
      QVERIFY2(player->Position() < paused, qPrintable(QString::number(player->Position())));
    }

    // Play while the loop plays: it plays on from where it is and enables Pause again.
    const int at = player->Position();
    player->PlayButton()->click();
    QVERIFY(player->IsPlaying());
    QVERIFY(!player->PlayButton()->isEnabled());
    QVERIFY(player->PauseButton()->isEnabled());
    clock_.Advance(0.1);
    // A tenth of a second is 96 ticks, so the position lies between the old one and the old one
    // plus 480. A rewind, or a jump ahead, would fall outside.
    QVERIFY(player->Position() > at);
    QVERIFY(player->Position() < at + 480);  // less than half a second on
    // The loop goes on after that play too.
    clock_.Advance(3.0);
    QTRY_COMPARE(ends(), 3);
    QVERIFY(player->IsPlaying());

    // Game over stops the loop.
    S().Cell(0, 5) = 'K';
    ModalDriver driver;
    // One handler is enough: the score is 0, which has no place in the table, so no name is asked
    // for.
    driver.Expect([](QWidget* modal) { static_cast<QMessageBox*>(modal)->accept(); });
    Ticks(1);
    QVERIFY(!player->IsPlaying());
    QVERIFY(player->PlayButton()->isEnabled());
    QTRY_VERIFY(!notifications.last().at(0).toBool());  // a stop, which plays nothing again
    QVERIFY(!player->IsPlaying());
  }
  // Each stand-in face is the one asked for, not whatever else fontconfig offers.
  void facesAreTheirOwnFamilies() {
    Start();
    QVERIFY2(MissingFaces().isEmpty(), qPrintable(MissingFaces().join(", ")));
    // The fonts name the family that was asked for; QFontInfo tells which one the system really
    // gives, and a substitute would show there.
    const std::pair<QFont, QString> faces[] = {
        {form_->Label1->font(), kMsSansSerifFamily},
        {informoj_->Memo1()->font(), kMsSansSerifFamily},
        {form_->Score->font(), kArialFamily},
        {informoj_->Label18()->font(), kArialFamily},
        {form_->ListBox1->font(), kCourierFamily},
        {rezultoj_->Memo1()->font(), kCourierFamily},
    };
    for (const auto& [font, family] : faces) QCOMPARE(QFontInfo(font).family(), family);
    QCOMPARE(QFontInfo(form_->Label1->font()).pixelSize(), 11);
  }

  // Every caption within its label and inside its window, no two labels overlapping.
  void everyLabelFitsItsBox() {
    Start();
    QCOMPARE(form_->Label1->geometry(), QRect(400, 352, 34, 13));
    // This call also makes the labels of the information window, which has not been shown. Without
    // it findChildren below would find none there.
    QCOMPARE(informoj_->Label18()->geometry(), QRect(96, 72, 270, 60));
    for (QWidget* window : {form_->Klientejo, static_cast<QWidget*>(informoj_.get())}) {
      const QList<QLabel*> labels = window->findChildren<QLabel*>();
      QVERIFY(labels.size() >= 2);
      for (const QLabel* label : labels) {
        const QFontMetrics metrics(label->font());
        const QRect box = label->contentsRect();
        // Keeps the bytes alive that name points to; a pointer into a temporary would be dangling
        // by the first check.
        const QByteArray named = (label->objectName() + ": " + label->text()).toUtf8();
        const char* name = named.constData();
        // Three measures for one caption: the advance is the room the font reckons with, the ink
        // may still reach past it at the right, and the height must fit as well.
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= box.width(), name);
        QVERIFY2(InkRight(label) < box.width(), name);
        QVERIFY2(metrics.height() <= box.height(), name);
        QVERIFY2(window->rect().contains(label->geometry()), name);
        for (const QLabel* other : labels)
          QVERIFY2(other == label || !other->geometry().intersects(label->geometry()), name);
      }
    }
  }

  // The digits' base line one ascent below the label's top at y 88, and still there after
  // the results window has been open.
  void scoreDigitsStandOnTheLabelsBaseLine() {
    Start();
    const QFontMetrics metrics(form_->Score->font());
    auto digits = [&] { return InkBox(Grab(), QRect(366, 60, 170, 100), kNavy); };
    for (int score : {0, 32, 1234}) {
      form_->ludo.ScoreChanged(score);
      const QRect ink = digits();
      const QRect expected =
          metrics.tightBoundingRect(QString::number(score)).translated(376, 88 + metrics.ascent());
      QCOMPARE(ink.top(), expected.top());
      QCOMPARE(ink.bottom(), expected.bottom());
      QVERIFY(std::abs(ink.left() - expected.left()) <= 1);
    }
    form_->ludo.ScoreChanged(0);
    const QRect before = digits();
    form_->Rezultoj1->trigger();
    QVERIFY(QTest::qWaitForWindowActive(rezultoj_.get()));
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(form_->Score->text(), QStringLiteral("0"));
    QCOMPARE(digits(), before);
  }

  void everyMarkLiesInTheVisibleStrip_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("mark");
    QTest::newRow("S^ 91") << 91 << "^";
    QTest::newRow("G^ 92") << 92 << "^";
    QTest::newRow("C^ 93") << 93 << "^";
    QTest::newRow("H^ 94") << 94 << "^";
    QTest::newRow("U~ 95") << 95 << "~";
    QTest::newRow("J^ 96") << 96 << "^";
  }

  // The whole mark, pixel for pixel as the face draws it alone, in the 6 rows above the
  // base line and over its letter.
  void everyMarkLiesInTheVisibleStrip() {
    QFETCH(int, code);
    QFETCH(QString, mark);
    Start();
    const char word[] = {char(code), 'O', 'K', '\0'};
    form_->ludo.WordFound(word, 12);
    const QPalette palette = form_->ListBox1->palette();
    const QRgb base = palette.color(QPalette::Base).rgb();
    QImage item(121, 40, QImage::Format_RGB32);
    item.fill(Qt::magenta);
    {
      QPainter painter(&item);
      form_->ListBox1DrawItem(painter, 0, QRect(0, 0, 121, 20));
    }
    const QRect ink = InkBox(item, QRect(0, 0, 121, 6), base);
    QImage alone(40, 40, QImage::Format_RGB32);
    alone.fill(base);
    {
      QPainter painter(&alone);
      painter.setFont(form_->ListBox1->font());
      painter.setPen(palette.color(QPalette::Text));
      painter.drawText(QPoint(0, 25), mark);
    }
    const QRect markInk = InkBox(alone, alone.rect(), base);
    QVERIFY(!markInk.isEmpty());
    QCOMPARE(ink.size(), markInk.size());
    QCOMPARE(item.copy(ink), alone.copy(markInk));
    const int advance = QFontMetrics(form_->ListBox1->font()).horizontalAdvance(QLatin1Char('M'));
    QVERIFY(ink.left() >= 0 && ink.right() < advance);
    QVERIFY(!InkBox(item, QRect(0, 6, advance, 20), base).isEmpty());  // the letter under it
  }

  // The 16 lines of the rules stand whole in the memo, the last one ("muso.") too, with no
  // scroll bar, and the memo stays disabled. Where the lines were taller than the memo (in
  // another face), the wheel would bring the last one into view.
  void rulesMemoShowsEveryLineWhole() {
    Start();
    informoj_->show();
    QVERIFY(QTest::qWaitForWindowExposed(informoj_.get()));
    QPlainTextEdit* memo = informoj_->Memo1();
    QCOMPARE(memo->geometry(), QRect(16, 200, 353, 193));
    QVERIFY(!memo->isEnabled());
    QCOMPARE(memo->document()->blockCount(), 16);
    const QRect viewport = memo->viewport()->rect();
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      const QRect line = memo->cursorRect(QTextCursor(block));
      QVERIFY2(line.top() >= viewport.top() && line.bottom() <= viewport.bottom(),
               qPrintable(QStringLiteral("line %1 at %2 to %3 of %4")
                              .arg(block.blockNumber() + 1)
                              .arg(line.top())
                              .arg(line.bottom())
                              .arg(viewport.height())));
    }
    QVERIFY(!memo->verticalScrollBar()->isVisible());
    const QTextBlock last = memo->document()->lastBlock();
    QCOMPARE(last.text(), QStringLiteral("muso."));
    const QRect lastLine = memo->cursorRect(QTextCursor(last));
    const QImage shown = memo->viewport()->grab().toImage();
    const QRect ink = InkBox(shown, QRect(0, lastLine.top(), viewport.width(), lastLine.height()),
                             memo->palette().color(QPalette::Base).rgb());
    const QRect whole = QFontMetrics(memo->font()).tightBoundingRect(QStringLiteral("muso."));
    QVERIFY2(
        std::abs(ink.width() - whole.width()) <= 1 && std::abs(ink.height() - whole.height()) <= 1,
        qPrintable(QStringLiteral("%1 x %2 of %3 x %4")
                       .arg(ink.width())
                       .arg(ink.height())
                       .arg(whole.width())
                       .arg(whole.height())));
    QVERIFY(informoj_->focusWidget() != memo);

    // Twice the lines: the wheel scrolls the disabled memo down to the last and back.
    memo->setPlainText(memo->toPlainText() + QLatin1Char('\n') + memo->toPlainText());
    QScrollBar* bar = memo->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    const QTextBlock end = memo->document()->lastBlock();
    QVERIFY(!viewport.contains(memo->cursorRect(QTextCursor(end))));
    for (int notch = 0; notch < 30 && bar->value() < bar->maximum(); ++notch)
      Wheel(memo->viewport(), -120);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(viewport.contains(memo->cursorRect(QTextCursor(end))));
    for (int notch = 0; notch < 30; ++notch) Wheel(memo->viewport(), 120);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!bar->isVisible());
  }

  // Disabled memos in the live text colour on the live base colour, as the player sees them.
  void disabledMemosAreReadable() {
    Start();
    form_->Rezultoj1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(rezultoj_.get()));
    informoj_->show();
    QVERIFY(QTest::qWaitForWindowExposed(informoj_.get()));
    for (const QPlainTextEdit* memo : {rezultoj_->Memo1(), informoj_->Memo1()}) {
      QVERIFY(!memo->isEnabled());
      const QPalette palette = memo->palette();
      // First the colours as set, then below the pixels as drawn, since a style may paint disabled
      // text in a way of its own.
      QVERIFY(Contrast(palette.color(QPalette::Disabled, QPalette::Text),
                       palette.color(QPalette::Disabled, QPalette::Base)) >= 4.5);
      const QImage shown = memo->viewport()->grab().toImage();
      // A corner of the viewport taken to be free of text. Soft edges of the letters have less
      // contrast, so the best pixel stands for the full colour of the strokes.
      const QColor background = shown.pixelColor(1, 1);
      double best = 1;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
          best = std::max(best, Contrast(shown.pixelColor(x, y), background));
      }
      QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
    }
  }

  // The tick comes no earlier than its interval after each start of the timer (a coarse
  // timer may come up to 5 % early); each start falls at another phase of the clock.
  void timer1NeverTicksEarly() {
    Start();
    form_->ludo.IntervalChanged(200);
    QSignalSpy ticks(form_->Timer1, &QTimer::timeout);
    std::vector<qint64> waited;  // microseconds from start to tick
    QElapsedTimer clock;
    for (int start = 0; start < 8; ++start) {
      QTest::qWait(3 + 7 * start);
      clock.start();
      form_->Timer1->start();
      QVERIFY(ticks.wait(5000));
      waited.push_back(clock.nsecsElapsed() / 1000);
      form_->Timer1->stop();
    }
    for (qint64 microseconds : waited)
      QVERIFY2(microseconds >= 200'000, qPrintable(QString::number(microseconds)));
  }

  void programIconIsTheDesktopIcon() {
    const QIcon icon = ProgramIcon();
    QCOMPARE(icon.availableSizes().size(), 8);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
      // Each size has its own folder, and %1 stands for both sides: 16 gives
      // 16x16/apps/literfal.png.
      const QImage committed(QStringLiteral(LITERFAL_ICONS "/%1x%1/apps/literfal.png").arg(size));
      QVERIFY(!committed.isNull());
      // Both sides are brought to one format first, as images that store the same pixels in
      // different formats need not compare equal.
      QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
               committed.convertToFormat(QImage::Format_ARGB32));
    }
  }
};

// Makes the QApplication that the widgets need and runs the slots of the class. The generated file
// after it is included because the class is declared in a source file and not in a header.
QTEST_MAIN(TestLudo)
#include "tst_ludo.moc"
