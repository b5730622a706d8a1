// SPDX-License-Identifier: GPL-2.0-or-later
// The music player with the silent engine on a clock moved by the test, and its real buttons
// offscreen; one run on the event loop's own clock; the game window whose music fails to load.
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
#include "mediaplayer.h"
#include "testing.h"

namespace {

// The fixture piece: one track, 480 ticks a quarter note at the default 120 beats a minute, four
// eighth notes: 960 ticks, one second.
constexpr int kPieceTicks = 960;
const std::vector<int> kFourNotes = {60, 62, 64, 66};

QByteArray Piece() { return AsQByteArray(literfal::testing::MidiPiece(kFourNotes, 240)); }

// The same notes at another tempo (microseconds a quarter note), set at the start.
QByteArray PieceAtTempo(int tempo) {
  return AsQByteArray(
      literfal::testing::MidiPiece(kFourNotes, 240, static_cast<std::uint32_t>(tempo)));
}

// A format-0 file of `tracks` tracks of which one is there, holding `events`.
QByteArray OneTrackOf(int tracks, const literfal::testing::Bytes& events) {
  literfal::testing::Bytes file =
      literfal::testing::MidiHeader(0, static_cast<std::uint16_t>(tracks));
  const literfal::testing::Bytes track = literfal::testing::MidiTrack(events);
  file.insert(file.end(), track.begin(), track.end());
  return AsQByteArray(file);
}

// A player on the test's clock, opened and loaded, its notifications recorded.
struct OpenedPlayer {
  OpenedPlayer(FakeClock& clock, const QString& piece)
      : player(nullptr, clock.SilentEngines()), notified(&player, &TMediaPlayer::Notify) {
    player.Open(piece);
    player.Load();
  }
  TMediaPlayer player;
  QSignalSpy notified;
};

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
        << "notrack.mid" << OneTrackOf(2, literfal::testing::NoteEvents(kFourNotes, 240))
        << "ne estas norma MIDI-dosiero";
    QTest::newRow("data without event")
        << "nostatus.mid" << OneTrackOf(1, {0x00, 0x40, 0x40}) << "ne estas norma MIDI-dosiero";
    QTest::newRow("no music") << "silence.mid" << OneTrackOf(1, literfal::testing::EndOfTrack())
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
    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    QVERIFY(!player.PlayButton()->isEnabled());
    QVERIFY(player.PauseButton()->isEnabled());
    m_clock.Advance(0.5);
    QVERIFY(player.Position() > kPieceTicks / 4);
    QVERIFY(player.Position() < kPieceTicks);
    Deliver();
    QVERIFY(opened.notified.isEmpty());
  }

  // Pause and Stop hold the music where it is, end the play with an unsuccessful notification
  // (which the game window's loop ignores: tst_ludo) and offer Play, which goes on from the
  // same place.
  void haltAndGoOn_data() {
    QTest::addColumn<bool>("byPauseButton");
    QTest::newRow("Pause button") << true;
    QTest::newRow("Stop") << false;
  }

  void haltAndGoOn() {
    QFETCH(bool, byPauseButton);
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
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
    QCOMPARE(Outcomes(opened.notified), QList<bool>{false});
    QVERIFY(!player.IsPlaying());  // nothing started it again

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
    player.PlayButton()->click();
    m_clock.Advance(5.0);
    QVERIFY(player.Position() >= kPieceTicks);
    QVERIFY(player.Position() < kPieceTicks + kPieceTicks / 4);  // the clock stops at the end
    Deliver();
    QCOMPARE(Outcomes(opened.notified), QList<bool>{true});
    QVERIFY(!player.IsPlaying());
    QVERIFY(player.PlayButton()->isEnabled());
    QVERIFY(!player.PauseButton()->isEnabled());

    // Without a loop, Play starts the piece again from the beginning.
    player.PlayButton()->click();
    QVERIFY(player.IsPlaying());
    m_clock.Advance(0.25);
    QVERIFY(player.Position() < kPieceTicks / 2);
  }

  void stopThenRewindStartsOver() {
    OpenedPlayer opened(m_clock, m_piece);
    TMediaPlayer& player = opened.player;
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
    QCOMPARE(Outcomes(opened.notified), (QList<bool>{false, false}));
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
    player.PlayButton()->click();
    m_clock.Advance(seconds / 2);
    QVERIFY(qAbs(player.Position() - kPieceTicks / 2) <= 1);
    m_clock.Advance(seconds / 2 - 0.002);
    Deliver();
    QVERIFY(opened.notified.isEmpty());
    QVERIFY(player.IsPlaying());
    QVERIFY(player.Position() < kPieceTicks);
    m_clock.Advance(0.002);
    Deliver();
    QCOMPARE(Outcomes(opened.notified), QList<bool>{true});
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
    QCOMPARE(form.ludo.reguloj().stato.Y, -1);
    QVERIFY(!form.MediaPlayer1->PlayButton()->isEnabled());
  }

 private:
  QTemporaryDir m_dir;
  QString m_piece;
  FakeClock m_clock;
};

QTEST_MAIN(MediaPlayerTest)
#include "tst_mediaplayer.moc"
