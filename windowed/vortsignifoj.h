// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the words found, for a player learning Esperanto: a word of the found-words
// list shows its meaning when the mouse rests on it, and a click keeps it in a box of its own,
// which lists every word of the game (and of the game before) to be looked at. The box never
// takes the keyboard: the arrow keys and the space bar stay with the game window.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signifoj.h"

class TForm2;

class TSignifoj : public QWidget {
  Q_OBJECT

 public:
  struct Tekstoj;  // the box's own texts in one language

  // A box over `game`, hidden, with no meanings until they are loaded or set.
  explicit TSignifoj(QWidget* game);

  // Reads "SIGNIFOJ.TXT" (or `path`) and chooses the language from the environment:
  // LITERFAL_LINGVO, else the desktop's languages. A missing or damaged file is noted on the
  // standard error and in the box; the game goes on without meanings.
  void LoadMeanings(const std::string& path = literfal::kSignifojDosiero);
  // The meanings to show (nothing: none, because of `noto`), in the language `elekto` when
  // it has meanings, else the first of `preferoj` that has, else English.
  void SetMeanings(std::optional<literfal::Signifoj> signifoj, const std::string& noto,
                   std::string_view elekto, const std::vector<std::string>& preferoj = {});

  // What the player reads of a word (letter codes), as rich text: the word with its real
  // letters, its parts and its meaning, or why there is none.
  QString TekstoPor(std::string_view codes) const;

  // The found-words list `list` (its items hold the letter codes, a space and the points in
  // Qt::UserRole) shows a word's meaning over it, and opens the box at a word clicked.
  void WatchList(QListWidget* list);

  // The box shown (beside the game window the first time) with this word's meaning.
  void MontruVorton(std::string_view codes);
  // A word found in the game, added to the box's list once.
  void AldonuVorton(const QByteArray& codes);
  // A new game: the words of the game that went before stay under a heading of their own.
  void NovaLudo();

  QListWidget* Vortoj = nullptr;  // the words of this game and the game before
  QLabel* Klarigo = nullptr;      // the meaning of the word chosen in Vortoj

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void Rebuild();
  void ShowChosen();
  void PlaceBesideGame();

  std::optional<literfal::Signifoj> signifoj_;
  std::string noto_;                 // why there are no meanings
  std::string lingvo_;               // the language of the meanings
  const Tekstoj* tekstoj_;           // the box's own texts, in the player's language
  std::vector<std::string> nuna_;    // the words of this game, in the order found
  std::vector<std::string> antaua_;  // the words of the game before
  QListWidget* watched_ = nullptr;   // the found-words list
  QObject* watchedViewport_ = nullptr;
  bool placed_ = false;
};

// The start-up's wiring of the game window to its meanings: each word found, each new game,
// and the found-words list.
void ConnectSignifoj(TForm2& form2, TSignifoj& signifoj);
