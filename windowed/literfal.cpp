// SPDX-License-Identifier: GPL-2.0-or-later
// The windowed program: the word list first, then the information window, the game window
// (with its music checked and its pictures) and the results window, then the event loop.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "Info.h"
#include "ludo.h"
#include "plejbonaj.h"
#include "reguloj.h"
#include "vortunit.h"

namespace {

// Test runs of the whole program set LITERFAL_TEST_CLOSE_BOXES: every message box is
// written to the standard error and closed, so that a start-up failure can be checked
// from its message and exit status without a person at the screen.
void CloseBoxesForTests(QApplication& app) {
  if (std::getenv("LITERFAL_TEST_CLOSE_BOXES") == nullptr) return;
  auto* timer = new QTimer(&app);
  QObject::connect(timer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      std::fprintf(stderr, "box: %s\n", box->text().toUtf8().constData());
      box->accept();
    }
  });
  timer->start(20);
}

int Run(QApplication& app) {
  // Before any window exists; a failure ends the program in the last-resort handler.
  const literfal::Vortaro vortaro = literfal::LoadVortaroFenestra();
  literfal::HorloghaFonto hazardo;
  TInformoj informoj;  // handed to the game window, which shows it from its menu
  TForm2 form2(vortaro, hazardo, informoj);
  TREZULTOJ rezultoj;
  ConnectResults(form2, rezultoj);
  if (rezultoj.Terminated) return 0;  // a bad results file: no game is played
  form2.show();
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  // A tick paints two cells, a few kilobytes: sent as a plain image they reach the X server
  // without a round trip, where a shared-memory image costs one on every paint (and wakes the
  // program twice more while the game only waits for its next tick).
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("literfal"));
  QApplication::setWindowIcon(ProgramIcon());  // every window's
  CloseBoxesForTests(app);
  try {
    return Run(app);
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
    return 1;
  }
}
