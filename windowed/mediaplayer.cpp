// SPDX-License-Identifier: GPL-2.0-or-later
#include "mediaplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QTimer>
#include <QToolButton>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QPixmap Glyph(bool play) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  if (play) {  // a green triangle pointing right
    painter.setBrush(QColor(0, 160, 0));
    painter.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 5), QPoint(10, 6), QPoint(2, 11)}));
  } else {  // two yellow bars
    painter.setBrush(QColor(224, 208, 0));
    painter.drawRect(2, 0, 2, 11);
    painter.drawRect(7, 0, 2, 11);
  }
  return pixmap;
}

QAbstractButton* MakeButton(QWidget* parent, bool play, int x, int width) {
  auto* button = new QToolButton(parent);
  button->setIcon(QIcon(Glyph(play)));
  button->setIconSize(QSize(12, 12));
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(x, 0, width, 30);
  button->setEnabled(false);
  return button;
}

}  // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent, EngineMaker makeEngine)
    : QWidget(parent),
      m_playButton(MakeButton(this, true, 0, 28)),
      m_pauseButton(MakeButton(this, false, 28, 29)),
      m_makeEngine(std::move(makeEngine)) {
  setFixedSize(57, 30);
  setFocusPolicy(Qt::NoFocus);
  connect(m_playButton, &QAbstractButton::clicked, this, &TMediaPlayer::PlayClicked);
  connect(m_pauseButton, &QAbstractButton::clicked, this, &TMediaPlayer::Pause);
}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::Open(const QString& fileName) {
  if (QFileInfo(fileName).isDir())
    Fail(QStringLiteral("Ne eblas malfermi la muzikdosieron %1: gi estas dosierujo").arg(fileName));
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    Fail(QStringLiteral("Ne eblas malfermi la muzikdosieron %1").arg(fileName));
  const QByteArray bytes = file.readAll();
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
  m_engine.reset();
  m_music = std::move(music);
  m_state = TState::Opened;
  m_loadQueued = false;
  m_atEnd = false;
  m_notificationPending = false;
  SetButtons(false, false);
}

void TMediaPlayer::Load() {
  if (m_state != TState::Opened) return;
  m_engine = m_makeEngine(m_music);
  m_engine->PieceEnded = [this] { PieceEnded(); };
  m_state = TState::Stopped;
  SetButtons(true, false);
}

// The first paint is the window on the screen: the slow part of the music comes after it.
void TMediaPlayer::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (m_state != TState::Opened || m_loadQueued) return;
  m_loadQueued = true;
  QTimer::singleShot(0, this, &TMediaPlayer::LoadAfterFirstPaint);
}

void TMediaPlayer::LoadAfterFirstPaint() {
  try {
    Load();
  } catch (const std::exception& error) {
    m_state = TState::Closed;
    emit LoadFailed(QString::fromUtf8(error.what()));
  }
}

void TMediaPlayer::SetButtons(bool playEnabled, bool pauseEnabled) {
  m_playButton->setEnabled(playEnabled);
  m_pauseButton->setEnabled(pauseEnabled);
}

void TMediaPlayer::PlayClicked() {
  Play();
  SetButtons(false, true);
}

void TMediaPlayer::Play() {
  if (m_engine == nullptr) return;
  if (m_notificationPending) CompleteNotification(false);  // superseded by this play
  m_notificationPending = true;
  if (m_atEnd) RewindEngine();
  if (m_state == TState::Playing) return;
  m_state = TState::Playing;
  m_engine->Play();
}

void TMediaPlayer::Pause() { Halt(TState::Paused); }

void TMediaPlayer::Stop() { Halt(TState::Stopped); }

void TMediaPlayer::Halt(TState state) {
  if (m_engine == nullptr) return;
  m_engine->Hold();
  if (m_state == TState::Playing || state == TState::Stopped) m_state = state;
  if (m_notificationPending) CompleteNotification(false);
  SetButtons(true, false);
}

void TMediaPlayer::Rewind() {
  if (m_engine == nullptr) return;
  if (m_state == TState::Playing) {
    m_state = TState::Stopped;
    if (m_notificationPending) CompleteNotification(false);
  }
  RewindEngine();
}

void TMediaPlayer::RewindEngine() {
  m_engine->Rewind();
  m_atEnd = false;
}

bool TMediaPlayer::IsPlaying() const { return m_state == TState::Playing; }

int TMediaPlayer::Position() const {
  return m_engine != nullptr ? static_cast<int>(m_engine->Position()) : 0;
}

void TMediaPlayer::CompleteNotification(bool successful) {
  m_notificationPending = false;
  QMetaObject::invokeMethod(
      this, [this, successful] { emit Notify(successful); }, Qt::QueuedConnection);
}

void TMediaPlayer::PieceEnded() {
  m_atEnd = true;
  if (m_state != TState::Playing) return;  // paused or stopped just before: already notified
  m_state = TState::Stopped;
  SetButtons(true, false);
  if (m_notificationPending) {
    m_notificationPending = false;
    emit Notify(true);
  }
}
