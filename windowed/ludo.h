// SPDX-License-Identifier: GPL-2.0-or-later
// The game window: the board drawn from letter pictures, the timer and the arrow keys,
// the list of the last words found, the score, the music and the program's menu.
#pragma once

#include <QAction>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWindow>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "fenestraludo.h"
#include "mediaplayer.h"
#include "reguloj.h"
#include "vortunit.h"

class TInformoj;
class TREZULTOJ;

namespace ludo_detail {

// The client area below the menu bar; its paint event is the game window's FormPaint.
class TKlientejo : public QWidget {
 public:
  using PaintHandler = std::function<void(QPainter&, const QRect&)>;
  TKlientejo(QWidget* parent, PaintHandler onPaint);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaintHandler onPaint_;
};

// Draws each entry of the found-words list through the game window's ListBox1DrawItem.
class TListDrawer : public QStyledItemDelegate {
 public:
  using DrawHandler = std::function<void(QPainter&, int, const QRect&)>;
  TListDrawer(QObject* parent, DrawHandler onDraw);
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  DrawHandler onDraw_;
};

}  // namespace ludo_detail

class TForm2 : public QMainWindow, public literfal::Fenestro {
  Q_OBJECT

 public:
  // Opens the music file (throws std::runtime_error when it cannot be played) and then
  // loads the pictures. `hazardo` gives the new letters; it and `informoj`, the information
  // window that "&Informoj" shows, must outlive the window.
  TForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo, TInformoj& informoj,
         const QString& musicFile = QStringLiteral("muziko.mid"));
  ~TForm2() override;

  // Components, with the names the rest of the program and the tests use.
  QWidget* Klientejo = nullptr;  // the client area
  QFrame* Bevel1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Score = nullptr;
  QListWidget* ListBox1 = nullptr;
  TMediaPlayer* MediaPlayer1 = nullptr;
  QTimer* Timer1 = nullptr;
  QMenu* NovaLudo1 = nullptr;  // the menu "&Elektu!"
  QAction* NovaLudo2 = nullptr;
  QAction* Rezultoj1 = nullptr;
  QAction* Informoj1 = nullptr;
  QAction* Fino1 = nullptr;

  // The windowed game, which the page plays too; this window draws it and gives it keys and
  // ticks.
  literfal::FenestraLudo ludo;

  // The handlers. Those that events call show an error in an error box and return.
  void FormCreate();
  void FormActivate();
  void FormDeactivate();
  // Paints the cells that lie in `dirty`: all 81 when the whole window is painted,
  // otherwise the one or two cells that a step of the letter changed.
  void FormPaint(QPainter& painter, const QRect& dirty);
  void Timer1Timer();
  // `key` is a virtual-key code (literfal::KomandoForKey).
  void FormKeyDown(int key);
  void ListBox1DrawItem(QPainter& painter, int index, const QRect& rect);
  void MediaPlayer1Notify(bool successful);
  void NovaLudo2Click();
  void Rezultoj1Click();
  void Informoj1Click();
  void Fino1Click();
  // Follows the program's focused window (Qt's report; nullptr when another program has
  // the focus): the game stops when the focus goes from the game window to `results`, the
  // results window's, and a new game starts when it comes back.
  void FocusWindowChanged(QWindow* now, const QWindow* results);

  // The rectangle of a cell in the client area, from Bevel1's position now.
  QRect CellRect(int row, int col) const;
  // The picture shown for a letter code (the empty cell's for a space).
  const QImage& PictureFor(std::uint8_t code) const;
  // The same picture as a screen with `scale` device pixels per pixel shows it in a cell of
  // `pixels` device pixels: at a whole scale every pixel of the picture made for it (the one
  // for twice the pixels at an even scale) a square of pixels; at any other scale the picture
  // for twice the pixels, reduced evenly to the cell. Its device pixel ratio is `scale`.
  const QImage& ShownPictureFor(std::uint8_t code, QSize pixels, qreal scale);

  // Fenestro
  void ShowCell(int row, int col) override;
  void RedrawBoard() override;
  void ShowScore(std::int32_t score) override;
  void ShowWords() override;
  void WordFound(std::string_view word) override;
  void StartTimer(std::int16_t milliseconds) override;
  void StopTimer() override;
  void SetInterval(std::int16_t milliseconds) override;
  void GameOver(std::int32_t score) override;

 signals:
  // A game has ended with this score (REZULTO).
  void LudoFinita(std::int32_t score);
  // "&Rezultoj": the results window is to be shown.
  void RezultojPetitaj();
  // A word found, in letter codes, and the start of a new game: for the words' meanings.
  void VortoTrovita(const QByteArray& vorto);
  void LudoKomencita();

 protected:
  // For a window whose music engine is made by `makeEngine`.
  TForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo, TInformoj& informoj,
         const QString& musicFile, TMediaPlayer::EngineMaker makeEngine);
  // The beep of a word removed while the music plays: the system's standard sound.
  virtual void Beep();

  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildComponents(TMediaPlayer::EngineMaker makeEngine);
  void BuildMenu();
  // Runs a handler's work, showing any error in an error box: Qt must not see it, and
  // the program goes on.
  void Guarded(const std::function<void()>& handler);
  // Paints the cells shown since the last paint, together in one paint.
  void PaintShownCells();
  // The music could not be loaded once the window was up: the start-up ends as if it had
  // failed before the window showed.
  void MusicFailed(const QString& message);

  std::array<QImage, 97> Pictures;  // used for the codes 65 to 96
  QImage EmptyPicture;
  // The same pictures drawn for screens of twice the pixels.
  std::array<QImage, 97> pictures2x_;
  QImage emptyPicture2x_;
  // The pictures as a screen of `shownScale_` device pixels per pixel shows them, made from
  // the two sets as they are first drawn at that scale: one set for each size of a cell in
  // device pixels (at a fractional scale neighbouring rows and columns differ by a pixel),
  // by width and height, the empty cell's picture at index 0.
  std::map<std::pair<int, int>, std::array<QImage, 97>> shownPictures_;
  qreal shownScale_ = 0;
  bool shownOnce_ = false;
  QWindow* lastFocused_ = nullptr;  // the program's last focused window
  QRegion shownCells_;              // cells changed by the running tick or key, not yet painted
  TInformoj& informoj_;
};

// The start-up's wiring of the game window to the results window: each finished game's score,
// the "&Rezultoj" command and the moves of the focus between the two windows.
void ConnectResults(TForm2& form2, TREZULTOJ& rezultoj);
