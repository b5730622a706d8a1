// Each start-up failure of the real program, run as a child process in a folder of its
// own: the message it shows and its exit status. LITERFAL_TEST_CLOSE_BOXES makes the
// program write each message box to its standard error and close it.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "fixtures.h"

namespace {

enum Rez { kNoRez, kEmptyRez, kShortRez, kGoodRez };

struct Folder {
  bool vortoj = true;
  qsizetype vortojBytes = literfal::kVortaroBajtoj;
  QByteArray muziko = MidiFile({60, 62, 64});
  bool hasMuziko = true;
  Rez rez = kNoRez;
  bool soundfonts = true;       // false: Debian's soundfont folders are hidden from the program
  QByteArray soundfontInstead;  // when hidden, one soundfont of this content is there instead
};

}  // namespace

Q_DECLARE_METATYPE(Folder)

class TestStartup : public QObject {
  Q_OBJECT

  // The program in `folder`, closing its message boxes, on the offscreen platform.
  static void PrepareProgram(QProcess& program, const QString& folder,
                             const QString& fontconfigFile = QString()) {
    program.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LITERFAL_TEST_CLOSE_BOXES", "1");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!fontconfigFile.isEmpty()) environment.insert("FONTCONFIG_FILE", fontconfigFile);
    program.setProcessEnvironment(environment);
  }

 private slots:
  // On a machine with DejaVu alone, the program names the faces it lacks and still opens.
  void missingFacesAreNamed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("VORTOJ.BIN"), WordListBytes(literfal::Vortaro::FromWords({"KATO"})));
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

  void failures_data() {
    QTest::addColumn<Folder>("folder");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    Folder noWords;
    noWords.vortoj = false;
    noWords.hasMuziko = false;  // the word list comes first
    noWords.rez = kEmptyRez;
    QTest::newRow("no VORTOJ.BIN") << noWords << 1 << "Erraro en legado VORTOJ.BIN";

    Folder shortWords;
    shortWords.vortojBytes = literfal::kVortaroBajtoj - 1;
    QTest::newRow("VORTOJ.BIN one byte short") << shortWords << 1 << "Erraro en legado VORTOJ.BIN";

    Folder noMusic;
    noMusic.hasMuziko = false;
    noMusic.rez = kEmptyRez;  // the music comes before the results file
    QTest::newRow("no muziko.mid")
        << noMusic << 1 << "Ne eblas malfermi la muzikdosieron muziko.mid";

    Folder notMidi;
    notMidi.muziko = QByteArray("This is no MIDI file at all.\n");
    QTest::newRow("muziko.mid not MIDI")
        << notMidi << 1 << "La muzikdosiero muziko.mid ne estas norma MIDI-dosiero";

    Folder noSoundfont;
    noSoundfont.soundfonts = false;
    noSoundfont.rez = kEmptyRez;
    QTest::newRow("no soundfont") << noSoundfont << 1 << "neniu General MIDI-sonbanko";

    Folder brokenSoundfont = noSoundfont;
    brokenSoundfont.soundfontInstead = QByteArray("RIFF\0\0\0\0WAVE", 12);
    QTest::newRow("broken soundfont") << brokenSoundfont << 1 << "TimGM6mb.sf2 estas difektita";

    Folder emptyRez;
    emptyRez.rez = kEmptyRez;
    QTest::newRow("empty LITERFAL.REZ") << emptyRez << 0 << "LITERFAL.REZ estas malbona";

    Folder shortRez;
    shortRez.rez = kShortRez;
    QTest::newRow("LITERFAL.REZ of 279 bytes") << shortRez << 0 << "LITERFAL.REZ estas malbona";
  }

  void failures() {
    QFETCH(Folder, folder);
    QFETCH(int, status);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const literfal::Vortaro vortaro = literfal::Vortaro::FromWords({"KATO", "DOMO"});
    if (folder.vortoj)
      WriteFile(dir.filePath("VORTOJ.BIN"), WordListBytes(vortaro).left(folder.vortojBytes));
    if (folder.hasMuziko) WriteFile(dir.filePath("muziko.mid"), folder.muziko);
    QByteArray rez;
    if (folder.rez == kShortRez) rez = QByteArray(279, 'x');
    if (folder.rez != kNoRez) WriteFile(dir.filePath("LITERFAL.REZ"), rez);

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
