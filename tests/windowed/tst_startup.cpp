// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up failures of the real program that the bad-input sweep (tests/sweep) cannot
// make: the order in which the files are checked and the soundfont, each run as a child
// process in a folder of its own: the message it shows and its exit status.
// The tests' library preloaded into it (close_boxes.cpp) writes each message box to its
// standard error and closes it. One broken file on its own is the sweep's case.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"

namespace {

struct Folder {
  bool vortoj = true;
  bool hasMuziko = true;
  bool emptyRez = false;        // false: no results file
  bool soundfonts = true;       // false: Debian's soundfont folders are hidden from the program
  QByteArray soundfontInstead;  // when hidden, one soundfont of this content is there instead
};

}  // namespace

Q_DECLARE_METATYPE(Folder)

class TestStartup : public QObject {
  Q_OBJECT

  // The library that closes the boxes, where LD_PRELOAD can name it: that list is split at
  // spaces, and the build folder may have one in its path. A copy in a temporary folder.
  static QString PreloadablePath() {
    static QTemporaryDir copies;
    QString copy = copies.filePath("close_boxes.so");
    if (!QFile::exists(copy)) QFile::copy(LITERFAL_CLOSE_BOXES, copy);
    return copy;
  }

  // The program in `folder`, closing its message boxes, on the offscreen platform.
  static void PrepareProgram(QProcess& program, const QString& folder,
                             const QString& fontconfigFile = QString()) {
    program.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_PRELOAD", PreloadablePath());
    // The sanitizers' runtime is then not the first library loaded: meant.
    const QString options = environment.value("ASAN_OPTIONS");
    environment.insert("ASAN_OPTIONS",
                       options + (options.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!fontconfigFile.isEmpty()) environment.insert("FONTCONFIG_FILE", fontconfigFile);
    program.setProcessEnvironment(environment);
  }

 private slots:
  // On a machine with DejaVu alone, the program names the faces it lacks and still opens.
  void missingFacesAreNamed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("VORTOJ.BIN"), WordList({"KATO"}));
    WriteFile(dir.filePath("muziko.mid"), MidiFile({60}));
    WriteFile(dir.filePath("LITERFAL.REZ"), QByteArray());  // ends the program at once
    WriteFile(dir.filePath("fonts.conf"),
              "<?xml version=\"1.0\"?>\n<fontconfig>\n"
              "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
              "  <cachedir>" +
                  dir.filePath("cache").toUtf8() +
                  "</cachedir>\n"
                  "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                  "</fontconfig>\n");
    QProcess program;
    PrepareProgram(program, dir.path(), dir.filePath("fonts.conf"));
    program.start(QStringLiteral(LITERFAL_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(errors.contains("literfal: mankas la tiparoj Liberation Sans, Liberation Mono; "
                             "instalu fonts-dejavu-extra kaj fonts-liberation2"),
             qPrintable(errors));
    QVERIFY2(errors.contains("box: LITERFAL.REZ estas malbona"), qPrintable(errors));
    QCOMPARE(program.exitCode(), 0);
  }

  // Without the meanings of the words the program says why on its standard error, once its
  // window is up, and plays on: no box stops it.
  void missingMeaningsAreNotedAndTheGamePlays() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("VORTOJ.BIN"), WordList({"KATO"}));
    WriteFile(dir.filePath("muziko.mid"), MidiFile({60}));
    QProcess program;
    PrepareProgram(program, dir.path());
    program.start(QStringLiteral(LITERFAL_PROGRAM), {});
    QString errors;
    const bool noted = QTest::qWaitFor(
        [&] {
          errors += QString::fromUtf8(program.readAllStandardError());
          return errors.contains(
                     "literfal: sen signifoj de la vortoj: SIGNIFOJ.TXT: dosiero ne "
                     "trovita") ||
                 program.state() == QProcess::NotRunning;
        },
        30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.terminate();
    QVERIFY(program.waitForFinished(30000));
    QVERIFY2(noted && !errors.contains("box: "), qPrintable(errors));
  }

  void failures_data() {
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    Folder noWords;
    noWords.vortoj = false;
    noWords.hasMuziko = false;  // the word list comes first
    noWords.emptyRez = true;
    QTest::newRow("no VORTOJ.BIN") << noWords << 1 << "Erraro en legado VORTOJ.BIN";

    Folder noMusic;
    noMusic.hasMuziko = false;
    noMusic.emptyRez = true;  // the music comes before the results file
    QTest::newRow("no muziko.mid")
        << noMusic << 1 << "Ne eblas malfermi la muzikdosieron muziko.mid";

    Folder noSoundfont;
    noSoundfont.soundfonts = false;
    noSoundfont.emptyRez = true;
    QTest::newRow("no soundfont") << noSoundfont << 1 << "neniu General MIDI-sonbanko";

    Folder brokenSoundfont = noSoundfont;
    brokenSoundfont.soundfontInstead = QByteArray("RIFF\0\0\0\0WAVE", 12);
    QTest::newRow("broken soundfont") << brokenSoundfont << 1 << "TimGM6mb.sf2 estas difektita";
  }

  void failures() {
    QFETCH(Folder, folder);
    QFETCH(int, status);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (folder.vortoj) WriteFile(dir.filePath("VORTOJ.BIN"), WordList({"KATO", "DOMO"}));
    if (folder.hasMuziko) WriteFile(dir.filePath("muziko.mid"), MidiFile({60, 62, 64}));
    const QByteArray rez;
    if (folder.emptyRez) WriteFile(dir.filePath("LITERFAL.REZ"), rez);

    QProcess program;
    PrepareProgram(program, dir.path());
    if (folder.soundfonts) {
      program.start(QStringLiteral(LITERFAL_PROGRAM), {});
    } else {
      // A mount namespace of its own with empty folders over the soundfonts (needs root).
      const QString hide = QStringLiteral(
          "for d in /usr/share/sounds/sf2 /usr/share/soundfonts; do"
          "  if [ -d \"$d\" ]; then mount --bind \"$2\" \"$d\" || exit 77; fi; "
          "done; exec \"$1\"");
      QVERIFY(QDir(dir.path()).mkdir("empty"));
      if (!folder.soundfontInstead.isNull())
        WriteFile(dir.filePath("empty/TimGM6mb.sf2"), folder.soundfontInstead);
      program.start("unshare", {"--mount", "sh", "-c", hide, "sh", QStringLiteral(LITERFAL_PROGRAM),
                                dir.filePath("empty")});
    }
    QVERIFY(program.waitForFinished(30000));
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    if (!folder.soundfonts && !errors.contains("box: ")) {
      QSKIP(qPrintable("no mount namespace here to hide the soundfonts: " + errors));
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    const QStringList boxes = errors.split('\n').filter(QRegularExpression("^box: "));
    QVERIFY2(boxes.size() == 1, qPrintable(errors));
    QVERIFY2(boxes[0].contains(message), qPrintable(errors));
    QCOMPARE(ReadFile(dir.filePath("LITERFAL.REZ")), rez);  // nothing written
  }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
