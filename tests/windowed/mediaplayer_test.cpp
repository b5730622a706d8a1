// The music player with the silent engine on a clock moved by the test, and its real buttons
// offscreen; one run on the event loop's own clock; the game window whose music fails to load.
#include "mediaplayer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "Info.h"
#include "fixtures.h"
#include "testing.h"

namespace {

// The fixture piece: one track, 480 ticks a quarter note at the default 120 beats a minute, four
// eighth notes: 960 ticks, one second.
constexpr int kPieceTicks = 960;

QByteArray Track(const QByteArray& events) {
  const auto n = static_cast<quint32>(events.size());
  QByteArray chunk("MTrk");
  for (int shift : {24, 16, 8, 0}) chunk.append(char((n >> shift) & 0xFF));
  return chunk + events;
}

QByteArray Header(int tracks) {
  return QByteArray("MThd\0\0\0\x06\0\x00\0", 11) + char(tracks) + QByteArray("\x01\xE0", 2);
}

QByteArray FourNotes() {
  QByteArray events("\x00\xC0\x00", 3);  // piano
  for (int i = 0; i < 4; ++i) {
    const char key = char(60 + 2 * i);
    events += QByteArray("\x00\x90", 2) + key + char(100);    // note on
    events += QByteArray("\x81\x70\x80", 3) + key + char(0);  // 240 ticks later, note off
  }
  return events + QByteArray("\x00\xFF\x2F\x00", 4);  // end of track
}

QByteArray Piece() { return Header(1) + Track(FourNotes()); }

// The same notes at another tempo (microseconds a quarter note), set at the start.
QByteArray PieceAtTempo(int tempo) {
  QByteArray setTempo("\x00\xFF\x51\x03", 4);
  for (int shift : {16, 8, 0}) setTempo.append(char((tempo >> shift) & 0xFF));
  return Header(1) + Track(setTempo + FourNotes());
}

// A player on the test's clock, opened and loaded.
struct OpenedPlayer {
  OpenedPlayer(FakeClock& clock, const QString& piece) : player(nullptr, clock.SilentEngines()) {
    player.Open(piece);
    player.Load();
  }
  TMediaPlayer player;
};

// The game window's MediaPlayer1Notify: a piece that played to its end starts again.
void Loop(TMediaPlayer& player) {
  QObject::connect(&player, &TMediaPlayer::Notify, &player, [&player](bool successful) {
    if (!successful) return;
    player.Rewind();
    player.Play();
  });
}

// Delivers what is queued: the end of a piece and the notifications.
void Deliver() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QList<bool> Outcomes(const QSignalSpy& spy) {
  QList<bool> outcomes;
  for (const QList<QVariant>& call : spy) outcomes.append(call.at(0).toBool());
  return outcomes;
}

}  // namespace

class MediaPlayerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_piece = m_dir.filePath("muziko.mid");
    WriteFile(m_piece, Piece());
  }

  void openRejects_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");  // null: no file at all
    QTest::addColumn<QString>("says");
    QTest::newRow("missing") << "missing.mid" << QByteArray() << "Ne eblas malfermi";
    QTest::newRow("directory") << "dir.mid" << QByteArray() << "dosierujo";
    QTest::newRow("empty") << "empty.mid" << QByteArray("") << "ne estas norma MIDI-dosiero";
    QTest::newRow("text") << "text.mid" << QByteArray("Ludu kun literoj!\n")
                          << "ne estas norma MIDI-dosiero";
    QTest::newRow("track cut short")
        << "cut.mid" << Piece().left(Piece().size() - 5) << "ne estas norma MIDI-dosiero";
    QTest::newRow("track missing")
        << "notrack.mid" << Header(2) + Track(FourNotes()) << "ne estas norma MIDI-dosiero";
    QTest::newRow("data without event")
        << "nostatus.mid" << Header(1) + Track(QByteArray("\x00\x40\x40", 3))
        << "ne estas norma MIDI-dosiero";
    QTest::newRow("no music") << "silence.mid"
                              << Header(1) + Track(QByteArray("\x00\xFF\x2F\x00", 4))
                              << "neniun muzikon";
  }

  void openRejects() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    const QString path = m_dir.filePath(name);
    if (name == "dir.mid") QVERIFY(QDir().mkpath(path));
    if (!bytes.isNull()) WriteFile(path, bytes);

    TMediaPlayer player(nullptr, m_clock.SilentEngines());
    QString message;
    try {
      player.Open(path);
    } catch (const std::runtime_error& error) {
      message = QString::fromStdString(error.what());
    }
    QVERIFY2(message.contains(says), qPrintable(message));
    QVERIFY2(message.contains(name), qPrintable(message));
    QVERIFY(!player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
    player.Play();  // no device: nothing happens
    QVERIFY(!player.IsPlaying());
  }

  void openedPlayerOffersPlayOnly() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    QCOMPARE(player.size(), QSize(57, 30));
    QCOMPARE(player.focusPolicy(), Qt::NoFocus);
    QCOMPARE(player.PlayButton()->focusPolicy(), Qt::NoFocus);
    QCOMPARE(player.PauseButton()->focusPolicy(), Qt::NoFocus);
    QVERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
    QVERIFY(!player.IsPlaying());
    m_clock.Advance(0.5);  // opening starts nothing
    QCOMPARE(player.Position(), 0);

    player.show();
    QVERIFY(player.PlayButton()->isVisible() && player.PauseButton()->isVisible());
    const QImage play = player.PlayButton()->grab().toImage();
    bool green = false;
    for (int y = 0; y < play.height() && !green; ++y) {
      for (int x = 0; x < play.width() && !green; ++x) {
        const QColor c = play.pixelColor(x, y);
        green = c.green() > 120 && c.red() < 60 && c.blue() < 60;
      }
    }
    QVERIFY2(green, "the Play button shows a green triangle");
  }

  void playButtonPlays() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    QVERIFY(!player.PlayButton()->isEnabled());
    QVERIFY(player.PauseButton()->isEnabled());
    m_clock.Advance(0.5);
    QVERIFY(player.Position() > kPieceTicks / 4);
    QVERIFY(player.Position() < kPieceTicks);
    Deliver();
    QVERIFY(notified.isEmpty());
  }

  // Pause and Stop hold the music where it is, end the play with an unsuccessful notification
  // (which the loop ignores) and offer Play, which goes on from the same place.
  void haltAndGoOn_data() {
    QTest::addColumn<bool>("byPauseButton");
    QTest::newRow("Pause button") << true;
    QTest::newRow("Stop") << false;
  }

  void haltAndGoOn() {
    QFETCH(bool, byPauseButton);
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    Loop(player);
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    m_clock.Advance(0.4);
    if (byPauseButton) {
      player.PauseButton()->click();
    } else {
      player.Stop();
    }
    QVERIFY(!player.IsPlaying());
    QVERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
    const int heldAt = player.Position();
    QVERIFY(heldAt > 0);
    m_clock.Advance(2.0);
    QCOMPARE(player.Position(), heldAt);
    Deliver();
    QCOMPARE(Outcomes(notified), QList<bool>{false});
    QVERIFY(!player.IsPlaying());  // the loop did not restart it

    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    QVERIFY(player.PauseButton()->isEnabled());
    m_clock.Advance(0.1);
    QVERIFY(player.Position() > heldAt);
    QVERIFY(player.Position() < heldAt + kPieceTicks / 4);
  }

  void endNotifiesAndOffersPlay() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    m_clock.Advance(5.0);
    QVERIFY(player.Position() >= kPieceTicks);
    QVERIFY(player.Position() < kPieceTicks + kPieceTicks / 4);  // the clock stops at the end
    Deliver();
    QCOMPARE(Outcomes(notified), QList<bool>{true});
    QVERIFY(!player.IsPlaying());
    QVERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());

    // Without a loop, Play starts the piece again from the beginning.
    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    m_clock.Advance(0.25);
    QVERIFY(player.Position() < kPieceTicks / 2);
  }

  void loopRestartsWithButtonsAsTheEndLeftThem() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    Loop(player);
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    for (int round = 1; round <= 2; ++round) {
      m_clock.Advance(5.0);
      Deliver();
      QCOMPARE(Outcomes(notified), QList<bool>(round, true));
      QVERIFY(player.IsPlaying());
      QVERIFY(player.PlayButton()->isEnabled());
      QVERIFY(!player.PauseButton()->isEnabled());
      m_clock.Advance(0.25);
      QVERIFY2(player.Position() < kPieceTicks / 2, "restarted from the beginning");
    }

    // Play while the loop plays: it plays on from where it is and enables Pause again.
    const int at = player.Position();
    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    QVERIFY(!player.PlayButton()->isEnabled());
    QVERIFY(player.PauseButton()->isEnabled());
    m_clock.Advance(0.1);
    QVERIFY(player.Position() > at);
    QVERIFY(player.Position() < kPieceTicks / 2 + kPieceTicks / 4);
    Deliver();

    // The loop goes on after that play too, until the game-over stop interrupts it.
    m_clock.Advance(5.0);
    Deliver();
    QCOMPARE(Outcomes(notified).count(true), 3);
    QVERIFY(player.IsPlaying());
    player.Stop();
    Deliver();
    QVERIFY(!player.IsPlaying());
    QCOMPARE(notified.last().at(0).toBool(), false);
  }

  void stopThenRewindStartsOver() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    m_clock.Advance(0.75);
    player.Stop();
    player.Rewind();
    QVERIFY(!player.IsPlaying());
    player.Play();
    m_clock.Advance(0.25);
    QVERIFY(player.Position() < kPieceTicks / 2);
    // Rewind while playing interrupts the play.
    player.Rewind();
    QVERIFY(!player.IsPlaying());
    Deliver();
    QCOMPARE(Outcomes(notified), (QList<bool>{false, false}));
  }

  // A piece ends at its length by its tempo, not a moment before, and the silent engine
  // stands at its end.
  void pieceEndsAtItsLength_data() {
    QTest::addColumn<int>("tempo");
    QTest::addColumn<double>("seconds");
    QTest::newRow("default tempo") << 500000 << 1.0;
    QTest::newRow("twice as fast") << 250000 << 0.5;
    QTest::newRow("half as fast") << 1000000 << 2.0;
  }

  void pieceEndsAtItsLength() {
    QFETCH(int, tempo);
    QFETCH(double, seconds);
    const QString path = m_dir.filePath(QStringLiteral("tempo%1.mid").arg(tempo));
    WriteFile(path, PieceAtTempo(tempo));
    OpenedPlayer opened(m_clock, path);
    TMediaPlayer& player = opened.player;
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    m_clock.Advance(seconds / 2);
    QVERIFY(qAbs(player.Position() - kPieceTicks / 2) <= 1);
    m_clock.Advance(seconds / 2 - 0.002);
    Deliver();
    QVERIFY(notified.isEmpty());
    QVERIFY(player.IsPlaying());
    QVERIFY(player.Position() < kPieceTicks);
    m_clock.Advance(0.002);
    Deliver();
    QCOMPARE(Outcomes(notified), QList<bool>{true});
    QCOMPARE(player.Position(), kPieceTicks);
    m_clock.Advance(1.0);
    QCOMPARE(player.Position(), kPieceTicks);
  }

  // Opening checks the file; the engine comes after the player's first paint, and only then
  // does Play work.
  void playWaitsForTheEngineMadeAfterTheFirstPaint() {
    TMediaPlayer player(nullptr, m_clock.SilentEngines());
    player.Open(m_piece);
    QVERIFY(!player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
    player.Play();
    QVERIFY(!player.IsPlaying());
    player.show();
    QTRY_VERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
    player.Play();
    QVERIFY(player.IsPlaying());
  }

  void engineThatCannotBeMadeIsReported() {
    TMediaPlayer player(nullptr, [](const TMusic&) -> std::unique_ptr<TMusicEngine> {
      throw std::runtime_error("La sonbanko rompita.sf2 estas difektita");
    });
    player.Open(m_piece);
    QSignalSpy failed(&player, &TMediaPlayer::LoadFailed);
    player.show();
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("La sonbanko rompita.sf2 estas difektita"));
    QVERIFY(!player.PlayButton()->isEnabled());
    player.Play();
    QVERIFY(!player.IsPlaying());
  }

  // On the event loop's own clock (heard when there is a sound output, else silent) the
  // one-second piece plays to its end and notifies.
  void eventLoopPlaysThePieceToItsEnd() {
    TMediaPlayer player;
    player.Open(m_piece);
    player.Load();
    QSignalSpy notified(&player, &TMediaPlayer::Notify);
    player.PlayButton()->click();
    QVERIFY(notified.wait(20000));
    QCOMPARE(Outcomes(notified), QList<bool>{true});
    QVERIFY(!player.IsPlaying());
    QVERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());
  }

  // The music that cannot be made once the game window shows ends the start-up as a broken
  // music file does: the timer off before the error box, then exit status 1, no letter played.
  // Last of all: once the application is asked to exit, no event loop runs any more.
  void musicFailingAfterTheWindowShowsEndsTheStartUp() {
    const literfal::Vortaro vortaro = literfal::Vortaro::FromWords({"KATO"});
    QueuedLetters letters;
    TInformoj informoj;
    TestingForm2 form(vortaro, letters, informoj, m_piece,
                      [](const TMusic&) -> std::unique_ptr<TMusicEngine> {
                        throw std::runtime_error("La sonbanko rompita.sf2 estas difektita");
                      });
    QString box;
    bool timerWasOff = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box = shown->text();
        timerWasOff = !form.Timer1->isActive();
        shown->accept();
      }
    });
    closer.start(10);
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(99); });
    form.show();
    QCOMPARE(loop.exec(), 1);
    QCOMPARE(box, QStringLiteral("La sonbanko rompita.sf2 estas difektita"));
    QVERIFY(timerWasOff);
    QVERIFY(!form.Timer1->isActive());
    QCOMPARE(form.ludo.stato.Y, -1);
    QVERIFY(!form.MediaPlayer1->PlayButton()->isEnabled());
  }

 private:
  QTemporaryDir m_dir;
  QString m_piece;
  FakeClock m_clock;
};

QTEST_MAIN(MediaPlayerTest)
#include "mediaplayer_test.moc"
