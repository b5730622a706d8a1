// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the words found, in the game window's list and in their box, driven as
// real widgets on the offscreen platform.
#include <QApplication>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <memory>

#include "Info.h"
#include "fixtures.h"
#include "ludo.h"
#include "plejbonaj.h"
#include "testing.h"
#include "vortsignifoj.h"

namespace {

// Four words of the test's word list in the word order: each word's parts and its
// meanings in English, French and Spanish ("" where the sources have none). [IPO (ŝipo)
// has no line at all.
const char kSignifoj[] =
    "LITERFAL-SIGNIFOJ 1\t4\n"
    "en\tfr\tes\n"
    "ar·o\tgroup\tgroupe\t\n"
    "aŭt·o\tcar\t\tcoche\n"
    "dom·o\thouse\tmaison\tcasa\n"
    "kat·o\t\t\t\n";

literfal::Signifoj Fixture() {
  std::string eraro;
  std::optional<literfal::Signifoj> signifoj = literfal::Signifoj::FromText(kSignifoj, eraro);
  if (!signifoj) qFatal("the fixture: %s", eraro.c_str());
  return std::move(*signifoj);
}

// Sets environment variables for the life of the object, and puts back what was there.
class Environment {
 public:
  void Set(const char* name, const QByteArray& value) {
    saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    if (value.isNull()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wasSet) {
        qputenv(it->name, it->value);
      } else {
        qunsetenv(it->name);
      }
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool wasSet;
  };
  std::vector<Saved> saved_;
};

// The desktop's style, with tooltips that come at once: the tests wait for each.
class QuickToolTips : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 10;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

class TestSignifoj : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  literfal::Vortaro vortaro_ =
      literfal::Vortaro::FromWords({"ARO", "A_TO", "DOMO", "KATO", "[IPO"});
  QueuedLetters letters_;
  FakeClock clock_;
  std::unique_ptr<TInformoj> informoj_;
  std::unique_ptr<TestingForm2> form_;
  std::unique_ptr<TREZULTOJ> rezultoj_;
  TSignifoj* box_ = nullptr;  // the game window's

  QString Path(const char* name) const { return dir_->filePath(QString::fromLatin1(name)); }
  literfal::Stato& S() { return form_->ludo.reguloj().stato; }

  // The windows as the start-up makes them, the meanings in `lingvo`; the game window shown
  // and focused, its timer stopped unless `running`, so that the test runs the ticks.
  void Start(const char* lingvo = "en", bool running = false) {
    informoj_ = std::make_unique<TInformoj>();
    form_ =
        std::make_unique<TestingForm2>(vortaro_, letters_, *informoj_, Path("muziko.mid"), clock_);
    rezultoj_ = std::make_unique<TREZULTOJ>(Path("LITERFAL.REZ").toStdString());
    ConnectResults(*form_, *rezultoj_);
    box_ = new TSignifoj(form_.get());
    ConnectSignifoj(*form_, *box_);
    box_->SetMeanings(Fixture(), "", lingvo);
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    if (!running) form_->Timer1->stop();
  }

  // The found-words entry `index` as the player sees it: its rectangle in the list.
  QPoint EntryAt(int index) {
    return form_->ListBox1->visualItemRect(form_->ListBox1->item(index)).center();
  }

  // The mouse rests on entry `index`: the tooltip that comes, as plain text.
  QString Hover(int index) {
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) return QStringLiteral("(stays)");
    QWidget* viewport = form_->ListBox1->viewport();
    QTest::mouseMove(viewport, EntryAt(index) + QPoint(1, 0));
    QTest::mouseMove(viewport, EntryAt(index));
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); })) return QStringLiteral("(none)");
    return PlainText(QToolTip::text());
  }

  static QString PlainText(const QString& html) {
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
  }

  QStringList BoxWords() {
    QStringList words;
    for (int row = 0; row < box_->Vortoj->count(); ++row) words << box_->Vortoj->item(row)->text();
    return words;
  }

  // A letter on the board, falling, where the keys move it.
  void LetterInPlay() {
    for (int tick = 0; tick < 4 && S().Y < 1; ++tick) form_->Timer1Timer();
    QCOMPARE(S().Y, 1);
  }

  // The left arrow as the desktop sends it, to the focused window: the letter must move.
  void LeftArrowMovesTheLetter() {
    QCOMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
    const int x = S().X;
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Left);
    QCOMPARE(S().X, x - 1);
  }

 private slots:
  void initTestCase() { QApplication::setStyle(new QuickToolTips); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    WriteFile(Path("muziko.mid"), MidiFile({60, 64}));
    letters_.queue.clear();
  }

  void cleanup() {
    QToolTip::hideText();
    form_.reset();  // and its box
    box_ = nullptr;
    informoj_.reset();
    rezultoj_.reset();
  }

  void hoverShowsTheMeaning_data() {
    QTest::addColumn<QByteArray>("lingvo");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QString>("shown");

    QTest::newRow("English") << QByteArray("en") << QByteArray("DOMO")
                             << QStringLiteral("domo\ndom·o\nhouse");
    QTest::newRow("French") << QByteArray("fr") << QByteArray("DOMO")
                            << QStringLiteral("domo\ndom·o\nmaison");
    QTest::newRow("real letters, English where French has none")
        << QByteArray("fr") << QByteArray("A_TO")
        << QStringLiteral("aŭto\naŭt·o\nEn anglais : car");
    QTest::newRow("Spanish") << QByteArray("es") << QByteArray("A_TO")
                             << QStringLiteral("aŭto\naŭt·o\ncoche");
    QTest::newRow("English where Spanish has none")
        << QByteArray("es") << QByteArray("ARO") << QStringLiteral("aro\nar·o\nEn inglés: group");
    QTest::newRow("no meaning in the sources")
        << QByteArray("en") << QByteArray("KATO")
        << QStringLiteral("kato\nkat·o\nThe sources give no meaning for this word.");
    QTest::newRow("no meaning in the sources, in French")
        << QByteArray("fr") << QByteArray("KATO")
        << QStringLiteral("kato\nkat·o\nLes sources ne donnent aucune signification pour ce mot.");
    QTest::newRow("a word the file lacks") << QByteArray("en") << QByteArray("[IPO")
                                           << QStringLiteral(
                                                  "ŝipo\nThe sources give no meaning for this "
                                                  "word.");
  }

  void hoverShowsTheMeaning() {
    QFETCH(QByteArray, lingvo);
    QFETCH(QByteArray, word);
    QFETCH(QString, shown);
    Start(lingvo.constData());
    form_->ludo.WordFound("ARO", 8);  // another word above it
    form_->ludo.WordFound(word.toStdString(), 16);
    QCOMPARE(Hover(1), shown);
    QVERIFY(!box_->isVisible());  // the box waits for a click
  }

  // LITERFAL_LINGVO first, then the desktop's languages as gettext reads them; English
  // when none of them has meanings.
  void languageFromTheEnvironment_data() {
    QTest::addColumn<QByteArray>("literfalLingvo");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("meaning");

    QTest::newRow("LITERFAL_LINGVO over LANG")
        << QByteArray("fr") << QByteArray() << QByteArray("es_ES.UTF-8") << "maison";
    QTest::newRow("LANGUAGE's first language with meanings")
        << QByteArray() << QByteArray("de:es") << QByteArray("fr_FR.UTF-8") << "casa";
    QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray("fr_CA.UTF-8") << "maison";
    QTest::newRow("none built") << QByteArray("xx") << QByteArray("de") << QByteArray("C")
                                << "house";
  }

  void languageFromTheEnvironment() {
    QFETCH(QByteArray, literfalLingvo);
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lang);
    QFETCH(QString, meaning);
    Environment environment;
    environment.Set("LITERFAL_LINGVO", literfalLingvo);
    environment.Set("LANGUAGE", language);
    environment.Set("LC_ALL", QByteArray());
    environment.Set("LC_MESSAGES", QByteArray());
    environment.Set("LANG", lang);
    WriteFile(Path("SIGNIFOJ.TXT"), QByteArray(kSignifoj));
    Start();
    box_->LoadMeanings(Path("SIGNIFOJ.TXT").toStdString());
    QCOMPARE(PlainText(box_->TekstoPor("DOMO")), "domo\ndom·o\n" + meaning);
  }

  // A click keeps the meaning in the box, which lists every word of the game (each once)
  // and shows the one chosen there; the keys and the timer stay with the game.
  void clickKeepsTheBoxOpenWithAllTheGamesWords() {
    Start("en", true);
    const int interval = form_->Timer1->interval();
    for (const char* word : {"KATO", "DOMO", "ARO", "KATO", "A_TO", "[IPO"})
      form_->ludo.WordFound(word, 8);
    QCOMPARE(form_->ListBox1->count(), 4);
    QCOMPARE(BoxWords(), QStringList({"kato", "domo", "aro", "aŭto", "ŝipo"}));
    QVERIFY(!box_->isVisible());

    QTest::mouseClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, EntryAt(2));  // A_TO
    QVERIFY(QTest::qWaitForWindowExposed(box_));
    QCOMPARE(box_->Vortoj->currentItem()->text(), QStringLiteral("aŭto"));
    QCOMPARE(PlainText(box_->Klarigo->text()), QStringLiteral("aŭto\naŭt·o\ncar"));
    QVERIFY(box_->screen()->availableGeometry().contains(box_->frameGeometry()));
    QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
    QVERIFY(form_->Timer1->isActive());
    QCOMPARE(form_->Timer1->interval(), interval);
    form_->Timer1->stop();
    LetterInPlay();
    LeftArrowMovesTheLetter();

    // A word that left the game window's list, chosen in the box.
    QListWidgetItem* domo = box_->Vortoj->item(1);
    QTest::mouseClick(box_->Vortoj->viewport(), Qt::LeftButton, {},
                      box_->Vortoj->visualItemRect(domo).center());
    QCOMPARE(box_->Vortoj->currentItem(), domo);
    QCOMPARE(PlainText(box_->Klarigo->text()), QStringLiteral("domo\ndom·o\nhouse"));
    QVERIFY(box_->isVisible());
    QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
    LeftArrowMovesTheLetter();
  }

  // After a new game the words of the game before stay in the box, under their heading.
  void newGameKeepsThePreviousGamesWords() {
    Start();
    form_->ludo.WordFound("DOMO", 8);
    form_->ludo.WordFound("KATO", 8);
    form_->NovaLudo2Click();
    QCOMPARE(form_->ListBox1->count(), 0);
    form_->ludo.WordFound("DOMO", 27);
    QCOMPARE(BoxWords(), QStringList({"Previous game", "domo", "kato", "This game", "domo"}));
    QVERIFY(!(box_->Vortoj->item(0)->flags() & Qt::ItemIsSelectable));

    QTest::mouseClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, EntryAt(0));
    QCOMPARE(box_->Vortoj->currentRow(), 4);  // this game's, not the same word before

    form_->NovaLudo2Click();  // a game that finds nothing keeps the last one's words at hand
    form_->NovaLudo2Click();
    QCOMPARE(BoxWords(), QStringList({"Previous game", "domo", "This game"}));
  }

  // A file that cannot be used: the box says why; the list, the ticks and the keys go on.
  void noMeaningsLeaveTheGamePlaying_data() {
    QTest::addColumn<QByteArray>("file");  // null: no file
    QTest::addColumn<QString>("why");

    QTest::newRow("missing") << QByteArray() << "SIGNIFOJ.TXT: dosiero ne trovita";
    QTest::newRow("cut short") << QByteArray(kSignifoj).left(60) << "SIGNIFOJ.TXT: ";
    QTest::newRow("another file") << QByteArray("MThd\0\0\0\6\n", 9) << "SIGNIFOJ.TXT: line 1: ";
  }

  void noMeaningsLeaveTheGamePlaying() {
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    if (!file.isNull()) WriteFile(Path("SIGNIFOJ.TXT"), file);
    Start();
    box_->LoadMeanings(Path("SIGNIFOJ.TXT").toStdString());
    S().Cell(8, 0) = 'D';
    S().Cell(8, 1) = 'O';
    S().Cell(8, 2) = 'M';
    S().Cell(8, 3) = 'O';
    form_->Timer1Timer();
    QCOMPARE(form_->ListBox1->count(), 1);
    QCOMPARE(form_->Score->text(), QStringLiteral("16"));
    const QString hover = Hover(0);
    QVERIFY2(hover.startsWith("domo\nNo meanings of the words: ") && hover.contains(why),
             qPrintable(hover));
    QTest::mouseClick(form_->ListBox1->viewport(), Qt::LeftButton, {}, EntryAt(0));
    QVERIFY(QTest::qWaitForWindowExposed(box_));
    QCOMPARE(PlainText(box_->Klarigo->text()), hover);
    QTRY_COMPARE(QGuiApplication::focusWindow(), form_->windowHandle());
    LetterInPlay();
    LeftArrowMovesTheLetter();
  }
};

QTEST_MAIN(TestSignifoj)
#include "tst_signifoj.moc"
