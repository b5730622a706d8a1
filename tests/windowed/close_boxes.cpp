// SPDX-License-Identifier: GPL-2.0-or-later
// Loaded into the real windowed program by the tests that start it (LD_PRELOAD): every
// message box is written to the standard error ("box: TEXT") and closed, so that a start-up
// failure can be checked from its message and exit status without a person at the screen;
// "started" is written once the music is loaded, the last file the start checks, after
// which no start-up box can come.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>

namespace {

class BoxCloser : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      std::fprintf(stderr, "box: %s\n", box->text().toUtf8().constData());
      std::fflush(stderr);
      QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
    } else if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
      // The game window's music player: known by its class, the program's own.
      for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->inherits("TMediaPlayer") && !child->property("literfalWatched").toBool()) {
          child->setProperty("literfalWatched", true);
          connect(child, SIGNAL(Loaded()), this, SLOT(Started()));
        }
      }
    }
    return false;
  }

 private slots:
  void Started() {
    std::fprintf(stderr, "started\n");
    std::fflush(stderr);
  }
};

void Install() { qApp->installEventFilter(new BoxCloser(qApp)); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)

#include "close_boxes.moc"
