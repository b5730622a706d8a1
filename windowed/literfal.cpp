// SPDX-License-Identifier: GPL-2.0-or-later
// The windowed program: the word list first, then the information window, the game window
// (with its music checked and its pictures) and the results window, then the event loop; the
// program's icon and the meanings of the words once the game window has been painted.
#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <optional>

#include "Info.h"
#include "ludo.h"
#include "plejbonaj.h"
#include "programwide.h"
#include "reguloj.h"
#include "tradukoj.h"
#include "vortdosiero.h"
#include "vortsignifoj.h"

namespace {

// Calls `work` once, in the event loop's turn after `window` was first exposed and so painted:
// for work that the window's first look does not need.
class AfterFirstExpose : public QObject {
 public:
  AfterFirstExpose(QWindow* window, std::function<void()> work)
      : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      QTimer::singleShot(0, qApp, std::move(work_));
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  std::function<void()> work_;
};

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
  // The meanings of the words and their box, the game window's own, are an extra that the
  // game's first look does not wait for; no word is found before the letters have fallen.
  new AfterFirstExpose(form2.windowHandle(), [&form2] {
    SetProgramIcon();
    auto* signifoj = new TSignifoj(&form2);
    ConnectSignifoj(form2, *signifoj);
    signifoj->LoadMeanings();
  });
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
  InstallQtTranslations(app);
  try {
    return Run(app);
  } catch (const std::exception& error) {
    ShowErrorBox(nullptr, QString::fromUtf8(error.what()));
    return 1;
  }
}
