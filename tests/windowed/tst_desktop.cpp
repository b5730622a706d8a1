// SPDX-License-Identifier: GPL-2.0-or-later
// The windows as desktops show them, on an X server (Xvfb) at the scale the test is run
// with (QT_SCALE_FACTOR 1, 1.25, 1.5, 2 or 2.25, or the server's Xft.dpi): a dark colour
// scheme, the buttons' glyphs and the letter pictures at the screen's own pixels, the well's
// cells touching, the rules' lines as laid out, and the name dialog over the game window in
// the desktop's language.
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

#include "Info.h"
#include "fixtures.h"
#include "ludo.h"
#include "plejbonaj.h"
#include "testing.h"
#include "tradukoj.h"

namespace {

// The strongest contrast of any drawn pixel of `image` against its top-left pixel, the
// background: that of the text's full colour, where its strokes are solid.
double DrawnContrast(const QImage& image) {
  const QColor background = image.pixelColor(0, 0);
  double best = 1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      best = std::max(best, Contrast(image.pixelColor(x, y), background));
  }
  return best;
}

// A dark scheme as qt6ct's "darker" sets it, on the Fusion style.
QPalette DarkPalette() {
  QPalette dark;
  const QColor window(64, 64, 64), base(48, 48, 48), text(255, 255, 255);
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    dark.setColor(group, QPalette::Window, window);
    dark.setColor(group, QPalette::WindowText, text);
    dark.setColor(group, QPalette::Base, base);
    dark.setColor(group, QPalette::AlternateBase, window);
    dark.setColor(group, QPalette::Text, text);
    dark.setColor(group, QPalette::Button, window);
    dark.setColor(group, QPalette::ButtonText, text);
  }
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(128, 128, 128));
  dark.setColor(QPalette::Disabled, QPalette::Base, base);
  dark.setColor(QPalette::Disabled, QPalette::Window, window);
  return dark;
}

QImage Shown(QWidget* widget) {
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The rectangle of device pixels that lie wholly inside a rectangle of the widget's pixels.
QRect DevicePixels(const QRect& rect, qreal scale) {
  const int left = static_cast<int>(std::ceil(rect.left() * scale));
  const int top = static_cast<int>(std::ceil(rect.top() * scale));
  const int right = static_cast<int>(std::floor((rect.right() + 1) * scale)) - 1;
  const int bottom = static_cast<int>(std::floor((rect.bottom() + 1) * scale)) - 1;
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Calls `handler` with the next modal window of class `kind` that opens, from the event loop.
class NextModal : public QObject {
 public:
  NextModal(const char* kind, std::function<void(QWidget*)> handler)
      : kind_(kind), handler_(std::move(handler)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible() || !modal->inherits(kind_)) return;
      timer_.stop();
      auto handler = std::move(handler_);
      handler_ = nullptr;
      handler(modal);
    });
    timer_.start(10);
  }
  bool Done() const { return handler_ == nullptr; }

 private:
  const char* kind_;
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
};

}  // namespace

class TestDesktop : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  literfal::Vortaro vortaro_ = literfal::Vortaro::FromWords({"KATO"});
  QueuedLetters letters_;
  FakeClock clock_;
  std::unique_ptr<TInformoj> informoj_;
  std::unique_ptr<TestingForm2> form_;
  std::unique_ptr<TREZULTOJ> rezultoj_;
  qreal scale_ = 1;

  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }

  void Start() {
    informoj_ = std::make_unique<TInformoj>();
    form_ =
        std::make_unique<TestingForm2>(vortaro_, letters_, *informoj_, Path("muziko.mid"), clock_);
    rezultoj_ = std::make_unique<TREZULTOJ>(Path("LITERFAL.REZ").toStdString());
    ConnectResults(*form_, *rezultoj_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->Timer1->stop();
    scale_ = form_->devicePixelRatioF();
    // A desktop's "Xft.dpi" scales the windows as QT_SCALE_FACTOR does: 120 by 125 %.
    if (qEnvironmentVariableIsSet("XFT_DPI"))
      QCOMPARE(scale_, qEnvironmentVariableIntValue("XFT_DPI") / 96.0);
  }

  // The device pixels wholly inside the well, as the X server holds the game window.
  QImage ScreenWell() {
    const QImage window = form_->screen()->grabWindow(form_->winId()).toImage();
    const QRect well(form_->Klientejo->mapTo(form_.get(), form_->Bevel1->pos()), QSize(288, 405));
    return window.copy(DevicePixels(well, scale_)).convertToFormat(QImage::Format_RGB32);
  }

  void ShowInformoj() {
    informoj_->show();
    QVERIFY(QTest::qWaitForWindowExposed(informoj_.get()));
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    WriteFile(Path("muziko.mid"), MidiFile({60, 64, 67}));
  }

  void cleanup() {
    form_.reset();
    informoj_.reset();
    rezultoj_.reset();
  }

  // Every text on a fixed background has a fixed colour that reads on it; the texts on the
  // window's own colour follow the desktop's text colour.
  void textsReadUnderADarkScheme() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    Start();
    ShowInformoj();
    for (const char* name : {"Label1", "Label5", "Label7", "Label2", "Label6", "Label8"}) {
      auto* label = informoj_->findChild<QLabel*>(QString::fromLatin1(name));
      QVERIFY2(label != nullptr, name);
      const QImage shown = Shown(label);
      QCOMPARE(shown.pixelColor(0, 0), QColor(192, 192, 192));  // on silver
      const double contrast = DrawnContrast(shown);
      QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(contrast)));
    }
    // The year over the credits and "Muziko" are in the desktop's text colour, now white.
    for (QLabel* label : {informoj_->findChild<QLabel*>(QStringLiteral("Label3")), form_->Label1}) {
      QVERIFY(label != nullptr);
      const QImage shown = Shown(label);
      int lightest = 0;
      for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
          lightest = std::max(lightest, qGray(shown.pixel(x, y)));
      }
      QVERIFY2(lightest >= 230, qPrintable(label->objectName()));
    }
    informoj_->hide();
    QApplication::setPalette(before);
  }

  // The Play button's triangle is drawn at the screen's own pixels: one green, no shades
  // of a picture scaled up.
  void playTriangleHasOneGreen() {
    Start();
    QAbstractButton* play = form_->MediaPlayer1->PlayButton();
    QTRY_VERIFY(play->isEnabled());
    const QImage shown = Shown(play);
    QCOMPARE(shown.size(), (play->size().toSizeF() * scale_).toSize());
    std::set<QRgb> greens;
    int pixels = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        const QColor c = shown.pixelColor(x, y);
        if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) {
          greens.insert(c.rgb());
          ++pixels;
        }
      }
    }
    QCOMPARE(greens.size(), std::size_t{1});
    QCOMPARE(*greens.begin(), qRgb(0, 160, 0));
    // The triangle's inside, 8 x 11 at its widest less its outline, at the screen's scale.
    QVERIFY2(pixels >= 25 * scale_ * scale_, qPrintable(QString::number(pixels)));
  }

  // At a whole scale each letter is the picture made for it, pixel for pixel: the one for
  // twice the pixels at 2, black and white only; at any other scale evenly drawn.
  void letterPicturesAtTheScreensPixels() {
    Start();
    const char letters[] = "AHSKMVNZ";
    for (int i = 0; letters[i] != '\0'; ++i) form_->ludo.reguloj().stato.Cell(8, i) = letters[i];
    form_->ludo.reguloj().stato.Cell(7, 0) = 91;  // S with its mark
    form_->RedrawBoard();
    const QImage shown = Shown(form_->Klientejo);
    QCOMPARE(shown.size(), (form_->Klientejo->size().toSizeF() * scale_).toSize());
    const int whole = qRound(scale_);
    if (qFuzzyCompare(scale_, qreal(whole))) {
      for (int i = 0; letters[i] != '\0'; ++i) {
        const QRect cell = DevicePixels(form_->CellRect(8, i), scale_);
        const QImage drawn = shown.copy(cell);
        std::set<QRgb> colours;
        for (int y = 0; y < drawn.height(); ++y) {
          for (int x = 0; x < drawn.width(); ++x) colours.insert(drawn.pixel(x, y));
        }
        QCOMPARE(colours, std::set<QRgb>({qRgb(0, 0, 0), qRgb(255, 255, 255)}));
        const QString name = QString(QChar(letters[i])) + (whole == 2 ? "@2x" : "");
        QImage made(":/" + name, "BMP");
        made = made.convertToFormat(QImage::Format_RGB32);
        if (whole > 2) made = made.scaled(made.size() * (whole % 2 == 0 ? whole / 2 : whole));
        QCOMPARE(drawn, made);
      }
    }
    if (qFuzzyCompare(scale_, qreal(whole))) return;
    // At any other scale the strokes keep their widths: across each row of V's upper part
    // each diagonal has the same ink, give or take the soft edges, and both have alike. A
    // picture whose pixels were repeated a fraction of times makes some rows wider.
    const QImage v = shown.copy(DevicePixels(form_->CellRect(8, 5), scale_));
    const int middle = v.width() / 2;
    double least = 1e9, most = 0;
    for (int y = v.height() * 12 / 45; y < v.height() * 32 / 45; ++y) {
      double left = 0, right = 0;
      for (int x = 0; x < v.width(); ++x)
        (x < middle ? left : right) += qGray(v.pixel(x, y)) / 255.0;
      QVERIFY2(std::abs(left - right) <= 0.5 * scale_,
               qPrintable(QStringLiteral("row %1: %2 and %3").arg(y).arg(left).arg(right)));
      least = std::min(least, left);
      most = std::max(most, left);
    }
    QVERIFY2(most - least <= 0.6 * scale_,
             qPrintable(QStringLiteral("%1 to %2").arg(least).arg(most)));
  }

  // The steps of a falling letter repaint only their cells; the well on the screen is then
  // what a whole repaint shows, each cell touching the next at the screen's scale (at 125 %
  // and 225 % a row steps a quarter device pixel more than a whole number).
  void wellOnTheScreenAsAWholePaintShowsIt() {
    Start();
    for (int row = 5; row < 9; ++row) {
      for (int col = 0; col < 9; ++col)
        form_->ludo.reguloj().stato.Cell(row, col) = (row + col) % 2 == 0 ? 'M' : ' ';
    }
    form_->RedrawBoard();
    for (int tick = 0; tick < 5; ++tick) form_->Timer1Timer();  // the letter down to row 3
    QCOMPARE(form_->ludo.reguloj().stato.Y, 3);
    const QImage stepped = ScreenWell();
    form_->RedrawBoard();
    const QImage whole = ScreenWell();
    QCOMPARE(stepped, whole);
    for (int y = 0; y < whole.height(); ++y) {
      for (int x = 0; x < whole.width(); ++x) {
        if (whole.pixel(x, y) == qRgb(0, 0, 128))
          QFAIL(qPrintable(QStringLiteral("navy at %1, %2 of the well").arg(x).arg(y)));
      }
    }
  }

  // Each of the 16 lines of the rules is one line of the memo, as it was laid out, and all
  // of them stand whole in it, the last one ("muso.") too, with no scroll bar.
  void rulesLinesAsLaidOut() {
    Start();
    ShowInformoj();
    QPlainTextEdit* memo = informoj_->Memo1();
    QCOMPARE(memo->geometry(), QRect(16, 200, 353, 193));
    int screenLines = 0;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      const QTextLayout* layout = block.layout();
      QVERIFY(layout->lineCount() >= 1);
      for (int i = 1; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QFAIL(qPrintable(QStringLiteral("line %1 carries \"%2\" over")
                             .arg(block.blockNumber() + 1)
                             .arg(block.text().mid(line.textStart(), line.textLength()))));
      }
      screenLines += layout->lineCount();
    }
    QCOMPARE(screenLines, 16);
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
    QCOMPARE(memo->document()->lastBlock().text(), QStringLiteral("muso."));
    informoj_->hide();
  }

  // The name dialog after a game opens over the game window, as the game-over box does,
  // both with their standard buttons in the desktop's language: Qt's where Qt has it, ours
  // for Esperanto, which Qt lacks; also as a GNOME desktop asks for them.
  void nameDialogOverTheGameWindowInTheDesktopsLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << "de"
                            << "OK"
                            << "Abbrechen";
    QTest::newRow("Esperanto") << "eo"
                               << "Bone"
                               << "Nuligi";
    QTest::newRow("English") << "en"
                             << "OK"
                             << "Cancel";
  }

  void nameDialogOverTheGameWindowInTheDesktopsLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QLocale::setDefault(QLocale(language));
    QTranslator* translator = InstallQtTranslations(*qApp);
    Start();
    form_->ludo.reguloj().stato.Cell(0, literfal::kFenestraKolumno) = 'K';
    form_->ludo.reguloj().stato.Cell(1, literfal::kFenestraKolumno) = 'K';
    form_->ludo.reguloj().stato.REZULTO = 9000;
    QRect gameFrame, boxFrame, dialogFrame;
    QString boxOk, dialogOk, dialogCancel;
    auto text = [](QAbstractButton* button) {
      return button != nullptr ? button->text().remove('&') : QStringLiteral("(none)");
    };
    NextModal nameDialog("QInputDialog", [&](QWidget* dialog) {
      dialogFrame = dialog->frameGeometry();
      gameFrame = form_->frameGeometry();
      auto* buttons = dialog->findChild<QDialogButtonBox*>();
      if (buttons != nullptr) {
        dialogOk = text(buttons->button(QDialogButtonBox::Ok));
        dialogCancel = text(buttons->button(QDialogButtonBox::Cancel));
      }
      static_cast<QDialog*>(dialog)->reject();
    });
    NextModal box("QMessageBox", [&](QWidget* modal) {
      boxFrame = modal->frameGeometry();
      boxOk = text(static_cast<QMessageBox*>(modal)->button(QMessageBox::Ok));
      static_cast<QDialog*>(modal)->accept();
    });
    form_->Timer1Timer();  // the next letter finds its cell taken
    QVERIFY(box.Done());
    QVERIFY(nameDialog.Done());
    QVERIFY2(gameFrame.contains(dialogFrame),
             qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                            .arg(dialogFrame.x())
                            .arg(dialogFrame.y())
                            .arg(dialogFrame.width())
                            .arg(dialogFrame.height())
                            .arg(gameFrame.x())
                            .arg(gameFrame.y())
                            .arg(gameFrame.width())
                            .arg(gameFrame.height())));
    QVERIFY(gameFrame.contains(boxFrame));
    QCOMPARE(boxOk, ok);
    QCOMPARE(dialogOk, ok);
    QCOMPARE(dialogCancel, cancel);
    // GNOME's theme asks with its own context, a key marked in each text.
    QCOMPARE(QCoreApplication::translate("QGnomeTheme", "&OK").remove('&'), ok);
    QCOMPARE(QCoreApplication::translate("QGnomeTheme", "&Cancel").remove('&'), cancel);
    if (translator != nullptr) {
      QCoreApplication::removeTranslator(translator);
      delete translator;
    }
    QLocale::setDefault(QLocale::c());
  }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
