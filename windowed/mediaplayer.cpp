// SPDX-License-Identifier: GPL-2.0-or-later
#include "mediaplayer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// Carries a piece of music from a file to an engine behind two buttons whose icons are painted in
// code. Open validates the file and resets the state, the first paint queues the load, and Load
// builds the engine; until then Play, Pause, Stop and Rewind return without effect. From there
// state_, atEnd_ and notificationPending_ are shared by the commands and by the engine's
// end-of-piece callback, so that a Play accepted by the engine is answered by one Notify.
[[noreturn]] void Fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

// The buttons' glyphs on a grid of 12 x 12, drawn for the pixels that they are shown at: a
// picture of 12 x 12 scaled up by the desktop would be blurred, a triangle drawn at its own
// size has one green and sharp edges at any scale.
constexpr int kGlyphGrid = 12;

QPixmap Glyph(bool play, const QSize& pixels) {
  QPixmap pixmap(pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // From here on coordinates are grid units, pen width included: for 24 x 24 pixels one unit is 2
  // pixels.
  painter.scale(pixels.width() / double(kGlyphGrid), pixels.height() / double(kGlyphGrid));
  painter.setPen(QPen(Qt::black, 1.0));
  if (play) {  // a green triangle pointing right
    painter.setBrush(QColor(0, 160, 0));
    painter.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 5), QPoint(10, 6), QPoint(2, 11)}));
  } else {  // two yellow bars
    painter.setBrush(QColor(224, 208, 0));
    // The outline adds half a unit on each side, so a 2 x 11 rectangle covers 3 x 12 units and the
    // bar fills the grid's height.
    painter.drawRect(2, 0, 2, 11);
    painter.drawRect(7, 0, 2, 11);
  }
  return pixmap;
}

class GlyphEngine : public QIconEngine {
 public:
  explicit GlyphEngine(bool play) : play_(play) {}

  // `size` in the device's pixels: Qt asks for the icon's size times the screen's scale.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State /*state*/) override {
    QPixmap pixmap = Glyph(play_, size);
    // Disabled and selected icons go on to the style, which derives their look from the normal
    // glyph and the application's palette.
    if (mode == QIcon::Normal || mode == QIcon::Active) return pixmap;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // `rect` is in logical units. At scale 2 a 12 x 12 rectangle gets a 24 x 24 pixmap, and the
    // ratio set on it below makes it take up 12 x 12 again.
    const qreal scale = painter->device()->devicePixelRatioF();
    QPixmap shown =
        pixmap(QSize(qRound(rect.width() * scale), qRound(rect.height() * scale)), mode, state);
    shown.setDevicePixelRatio(scale);
    painter->drawPixmap(rect.topLeft(), shown);
  }

  QIconEngine* clone() const override { return new GlyphEngine(play_); }

 private:
  bool play_;
};

QAbstractButton* MakeButton(QWidget* parent, bool play, int x, int width) {
  auto* button = new QToolButton(parent);
  // QIcon takes ownership of the engine.
  button->setIcon(QIcon(new GlyphEngine(play)));
  button->setIconSize(QSize(kGlyphGrid, kGlyphGrid));
  // A click must not take the keyboard focus from the widget that has it.
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(x, 0, width, 30);
  button->setEnabled(false);
  return button;
}

}  // namespace

// The buttons are children of this widget, which deletes them; their widths, 28 and 29, add up to
// the fixed width of 57.
TMediaPlayer::TMediaPlayer(QWidget* parent, EngineMaker makeEngine)
    : QWidget(parent),
      playButton_(MakeButton(this, true, 0, 28)),
      pauseButton_(MakeButton(this, false, 28, 29)),
      makeEngine_(std::move(makeEngine)) {
  setFixedSize(57, 30);
  setFocusPolicy(Qt::NoFocus);
  connect(playButton_, &QAbstractButton::clicked, this, &TMediaPlayer::PlayClicked);
  connect(pauseButton_, &QAbstractButton::clicked, this, &TMediaPlayer::Pause);
}

TMediaPlayer::~TMediaPlayer() = default;

// Works on locals until every check has passed, so a failed Open leaves the earlier music, engine
// and state as they were.
void TMediaPlayer::Open(const QString& fileName) {
  if (QFileInfo(fileName).isDir())
    Fail(QStringLiteral("Ne eblas malfermi la muzikdosieron %1: gi estas dosierujo").arg(fileName));
  // Only a regular file is opened: a FIFO would keep the open, and the start, waiting.
  std::error_code error;
  // With the error code a missing or inaccessible path gives false instead of a filesystem
  // exception.
  if (!std::filesystem::is_regular_file(fileName.toStdString(), error))
    Fail(QStringLiteral("Ne eblas malfermi la muzikdosieron %1").arg(fileName));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Ne eblas malfermi la muzikdosieron %1").arg(fileName));
  const QByteArray bytes = file.readAll();
  // readAll has no failure result of its own: a read broken off midway shows only in the file's
  // error state.
  if (file.error() != QFileDevice::NoError)
    Fail(QStringLiteral("Ne eblas legi la muzikdosieron %1").arg(fileName));
  TMusic music;
  music.bytes.assign(bytes.begin(), bytes.end());
  literfal::MidiCheck check = literfal::CheckMidi(music.bytes);
  if (!check.Ok()) {
    Fail(QStringLiteral("La muzikdosiero %1 ne estas norma MIDI-dosiero: %2")
             .arg(fileName, QString::fromStdString(check.problem)));
  }
  music.midi = std::move(check.file);
  music.soundfont = FindSoundfont();
  // The engine was made from a reference to music_, so it goes before music_ is replaced.
  engine_.reset();
  music_ = std::move(music);
  state_ = TState::Opened;
  loadQueued_ = false;
  atEnd_ = false;
  notificationPending_ = false;
  SetButtons(false, false);
}

void TMediaPlayer::Load() {
  // A load already done by a direct call makes the queued one do nothing here.
  if (state_ != TState::Opened) return;
  engine_ = makeEngine_(music_);
  engine_->OnPieceEnd = [this] { PieceEnded(); };
  state_ = TState::Stopped;
  SetButtons(true, false);
}

// The first paint is the window on the screen: the slow part of the music comes after it.
void TMediaPlayer::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Paints recur, so loadQueued_ lets only the first one after an Open queue a load.
  if (state_ != TState::Opened || loadQueued_) return;
  loadQueued_ = true;
  QTimer::singleShot(0, this, &TMediaPlayer::LoadAfterFirstPaint);
}

void TMediaPlayer::LoadAfterFirstPaint() {
  try {
    Load();
  } catch (const std::exception& error) {
    // Closed makes further Load calls return at once until another Open succeeds.
    state_ = TState::Closed;
    emit LoadFailed(QString::fromUtf8(error.what()));
    return;
  }
  emit Loaded();
}

void TMediaPlayer::SetButtons(bool playEnabled, bool pauseEnabled) {
  playButton_->setEnabled(playEnabled);
  pauseButton_->setEnabled(pauseEnabled);
}

void TMediaPlayer::PlayClicked() {
  Play();
  SetButtons(false, true);
}

void TMediaPlayer::Play() {
  if (engine_ == nullptr) return;
  // A second Play during the piece queues Notify(false) for the first and lets the music run on;
  // the end then answers the second.
  if (notificationPending_) CompleteNotification(false);  // superseded by this play
  notificationPending_ = true;
  if (atEnd_) RewindEngine();
  if (state_ == TState::Playing) return;
  // Set before the engine starts, because PieceEnded disregards an end that comes in any other
  // state.
  state_ = TState::Playing;
  engine_->Play();
}

void TMediaPlayer::Pause() { Halt(TState::Paused); }

void TMediaPlayer::Stop() { Halt(TState::Stopped); }

void TMediaPlayer::Halt(TState state) {
  if (engine_ == nullptr) return;
  engine_->Hold();
  // Pause changes only a playing piece, so a stopped one stays Stopped; Stop also turns Paused
  // into Stopped.
  if (state_ == TState::Playing || state == TState::Stopped) state_ = state;
  if (notificationPending_) CompleteNotification(false);
  SetButtons(true, false);
}

void TMediaPlayer::Rewind() {
  if (engine_ == nullptr) return;
  if (state_ == TState::Playing) {
    state_ = TState::Stopped;
    if (notificationPending_) CompleteNotification(false);
  }
  RewindEngine();
}

void TMediaPlayer::RewindEngine() {
  engine_->Rewind();
  atEnd_ = false;
}

bool TMediaPlayer::IsPlaying() const { return state_ == TState::Playing; }

int TMediaPlayer::Position() const {
  return engine_ != nullptr ? static_cast<int>(engine_->Position()) : 0;
}

// Queued, so listeners run after the interrupting command has finished and may call the player
// again; the call is dropped if the player is destroyed first.
void TMediaPlayer::CompleteNotification(bool successful) {
  notificationPending_ = false;
  QMetaObject::invokeMethod(
      this, [this, successful] { emit Notify(successful); }, Qt::QueuedConnection);
}

void TMediaPlayer::PieceEnded() {
  // Recorded even if a pause came just before, so that the next Play rewinds first.
  atEnd_ = true;
  if (state_ != TState::Playing) return;  // paused or stopped just before: already notified
  state_ = TState::Stopped;
  SetButtons(true, false);
  if (notificationPending_) {
    // Cleared before the signal: a listener may call Play at once, and clearing afterwards would
    // lose that new request.
    notificationPending_ = false;
    emit Notify(true);
  }
}
