// SPDX-License-Identifier: GPL-2.0-or-later
#include "vortsignifoj.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QToolTip>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "ludo.h"
#include "signifdosiero.h"

// The box's own few texts, in the languages of the meanings we build; any other language
// reads them in English.
struct TSignifoj::Tekstoj {
  std::string_view lingvo;
  const char* neniu;   // the sources have no meaning for the word
  const char* angle;   // before a meaning in English, where the chosen language has none
  const char* mankas;  // before the reason why there are no meanings at all
  const char* elektu;  // the box before a word is chosen
  const char* antaua;  // the heading of the words of the game before
  const char* nuna;    // the heading of this game's words
};

namespace {

const std::array<TSignifoj::Tekstoj, 3> kTekstoj = {{
    {"en", "The sources give no meaning for this word.",
     "In English: ", "No meanings of the words: ", "Click a word to see its meaning.",
     "Previous game", "This game"},
    {"fr", "Les sources ne donnent aucune signification pour ce mot.", "En anglais : ",
     "Aucune signification des mots : ", "Cliquez sur un mot pour voir sa signification.",
     "Partie précédente", "Cette partie"},
    {"es", "Las fuentes no dan ningún significado para esta palabra.", "En inglés: ",
     "No hay significados de las palabras: ", "Haga clic en una palabra para ver su significado.",
     "Partida anterior", "Esta partida"},
}};

constexpr int kSpaco = 8;  // pixels between the game window and the box

const TSignifoj::Tekstoj* TekstojFor(std::string_view lingvo) {
  for (const TSignifoj::Tekstoj& tekstoj : kTekstoj) {
    if (tekstoj.lingvo == lingvo) return &tekstoj;
  }
  return kTekstoj.data();
}

QString Html(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toHtmlEscaped();
}

QString Italic(const QString& text) {
  return QStringLiteral("<i>") + text + QStringLiteral("</i>");
}

// The letter codes of a found-words entry: its text up to the space before the points.
std::string CodesOf(const QListWidgetItem& item) {
  const QByteArray entry = item.data(Qt::UserRole).toByteArray();
  const qsizetype space = entry.indexOf(' ');
  return (space < 0 ? entry : entry.left(space)).toStdString();
}

}  // namespace

TSignifoj::TSignifoj(QWidget* game)
    : QWidget(game, Qt::Tool | Qt::WindowDoesNotAcceptFocus), tekstoj_(kTekstoj.data()) {
  BuildComponents();
}

void TSignifoj::BuildComponents() {
  setObjectName(QStringLiteral("Signifoj"));
  setWindowTitle(QStringLiteral("Signifoj"));
  // Shown by a click on the game window, the box leaves the keyboard there.
  setAttribute(Qt::WA_ShowWithoutActivating);

  Vortoj = new QListWidget(this);
  Vortoj->setObjectName(QStringLiteral("Vortoj"));
  Vortoj->setFocusPolicy(Qt::NoFocus);
  Vortoj->setSelectionMode(QAbstractItemView::SingleSelection);
  Vortoj->setFixedWidth(Vortoj->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 12);
  connect(Vortoj, &QListWidget::currentItemChanged, this, [this] { ShowChosen(); });

  Klarigo = new QLabel(this);
  Klarigo->setObjectName(QStringLiteral("Klarigo"));
  Klarigo->setTextFormat(Qt::RichText);
  Klarigo->setWordWrap(true);
  Klarigo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Klarigo->setMargin(kSpaco / 2);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Vortoj);
  layout->addWidget(Klarigo, 1);
  resize(400, 200);
  Rebuild();
}

void TSignifoj::LoadMeanings(const std::string& path) {
  std::string noto;
  std::optional<literfal::Signifoj> signifoj = literfal::LoadSignifoj(noto, path);
  if (!signifoj) std::fprintf(stderr, "literfal: sen signifoj de la vortoj: %s\n", noto.c_str());
  const char* elekto = std::getenv(literfal::kLingvoVariablo);
  SetMeanings(std::move(signifoj), noto, elekto != nullptr ? elekto : "",
              literfal::LingvojElMedio([](const char* name) { return std::getenv(name); }));
}

void TSignifoj::SetMeanings(std::optional<literfal::Signifoj> signifoj, const std::string& noto,
                            std::string_view elekto, const std::vector<std::string>& preferoj) {
  signifoj_ = std::move(signifoj);
  noto_ = signifoj_ ? std::string() : noto;
  if (signifoj_) {
    lingvo_ = literfal::ElektuLingvon(signifoj_->Lingvoj(), elekto, preferoj);
    tekstoj_ = TekstojFor(lingvo_);
  } else {
    // No meanings: the box says why in the language it would have shown them in.
    std::vector<std::string> built;
    built.reserve(kTekstoj.size());
    for (const Tekstoj& tekstoj : kTekstoj) built.emplace_back(tekstoj.lingvo);
    lingvo_ = literfal::ElektuLingvon(built, elekto, preferoj);
    tekstoj_ = TekstojFor(lingvo_);
  }
  Rebuild();  // the headings in the new language
}

QString TSignifoj::TekstoPor(std::string_view codes) const {
  std::optional<literfal::Klarigo> klarigo;
  if (signifoj_) klarigo = signifoj_->Klarigu(codes, lingvo_);
  QString text = QStringLiteral("<b>") + Html(klarigo ? klarigo->vorto : literfal::Utf8El(codes)) +
                 QStringLiteral("</b>");
  if (!signifoj_) {
    return text + QStringLiteral("<br>") +
           Italic(QString::fromUtf8(tekstoj_->mankas) + Html(noto_));
  }
  if (klarigo) text += QStringLiteral("<br>") + Html(klarigo->partoj);
  text += QStringLiteral("<br>");
  if (!klarigo || klarigo->gloso.empty()) return text + Italic(QString::fromUtf8(tekstoj_->neniu));
  if (klarigo->lingvo != lingvo_) text += Italic(QString::fromUtf8(tekstoj_->angle));
  return text + Html(klarigo->gloso);
}

void TSignifoj::WatchList(QListWidget* list) {
  watched_ = list;
  watchedViewport_ = list->viewport();
  watchedViewport_->installEventFilter(this);
}

// The found-words list is disabled, so that it never takes the focus; its events still pass
// through here first. The viewport is known by its address alone: while the game window is
// taken down, its events come from a list that is half gone.
bool TSignifoj::eventFilter(QObject* watched, QEvent* event) {
  if (watched == nullptr || watched != watchedViewport_)
    return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QListWidgetItem* item = watched_->itemAt(help->pos());
    if (item == nullptr) {
      QToolTip::hideText();
      event->ignore();
      return true;
    }
    QToolTip::showText(help->globalPos(), TekstoPor(CodesOf(*item)), watched_->viewport(),
                       watched_->visualItemRect(item));
    return true;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QListWidgetItem* item = watched_->itemAt(mouse->position().toPoint());
    if (mouse->button() == Qt::LeftButton && item != nullptr) {
      QToolTip::hideText();
      MontruVorton(CodesOf(*item));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSignifoj::MontruVorton(std::string_view codes) {
  const QByteArray wanted(codes.data(), static_cast<qsizetype>(codes.size()));
  // This game's word rather than the same word of the game before: this game's come last.
  QListWidgetItem* found = nullptr;
  for (int row = Vortoj->count() - 1; row >= 0 && found == nullptr; --row) {
    if (Vortoj->item(row)->data(Qt::UserRole).toByteArray() == wanted) found = Vortoj->item(row);
  }
  if (found != nullptr) {
    Vortoj->setCurrentItem(found);
    Vortoj->scrollToItem(found);
    ShowChosen();
  } else {
    Vortoj->setCurrentItem(nullptr);
    Klarigo->setText(TekstoPor(codes));
  }
  if (!isVisible()) {
    if (!placed_) PlaceBesideGame();
    show();
  }
}

void TSignifoj::AldonuVorton(const QByteArray& codes) {
  std::string word = codes.toStdString();
  if (std::find(nuna_.begin(), nuna_.end(), word) != nuna_.end()) return;
  nuna_.push_back(word);
  auto* item = new QListWidgetItem(QString::fromStdString(literfal::Utf8El(word)), Vortoj);
  item->setData(Qt::UserRole, codes);
  if (Vortoj->currentItem() == nullptr) Vortoj->scrollToItem(item);
}

void TSignifoj::NovaLudo() {
  // A game that found nothing keeps the words of the one before it at hand.
  if (!nuna_.empty()) antaua_ = std::move(nuna_);
  nuna_.clear();
  Rebuild();
}

void TSignifoj::Rebuild() {
  Vortoj->clear();
  const auto heading = [this](const char* text) {
    auto* item = new QListWidgetItem(QString::fromUtf8(text), Vortoj);
    item->setFlags(Qt::NoItemFlags);
    QFont font = Vortoj->font();
    font.setItalic(true);
    item->setFont(font);
  };
  const auto word = [this](const std::string& codes) {
    auto* item = new QListWidgetItem(QString::fromStdString(literfal::Utf8El(codes)), Vortoj);
    item->setData(Qt::UserRole, QByteArray::fromStdString(codes));
  };
  if (!antaua_.empty()) {
    heading(tekstoj_->antaua);
    for (const std::string& codes : antaua_) word(codes);
    heading(tekstoj_->nuna);
  }
  for (const std::string& codes : nuna_) word(codes);
  ShowChosen();
}

void TSignifoj::ShowChosen() {
  const QListWidgetItem* item = Vortoj->currentItem();
  if (item != nullptr) {
    Klarigo->setText(TekstoPor(item->data(Qt::UserRole).toByteArray().toStdString()));
  } else if (!signifoj_) {
    Klarigo->setText(Italic(QString::fromUtf8(tekstoj_->mankas) + Html(noto_)));
  } else {
    Klarigo->setText(Italic(QString::fromUtf8(tekstoj_->elektu)));
  }
}

// To the right of the game window, else to its left, else as far right as the screen goes.
// The box's frame is not known before it is first shown: the game window's stands in for it.
void TSignifoj::PlaceBesideGame() {
  placed_ = true;
  const QWidget* game = parentWidget();
  if (game == nullptr) return;
  const QRect frame = game->frameGeometry();
  const int outerWidth = width() + frame.width() - game->width();
  const QScreen* screen = game->screen();
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
  QPoint at(frame.right() + 1 + kSpaco, frame.top());
  if (!room.isEmpty() && at.x() + outerWidth - 1 > room.right()) {
    at.setX(frame.left() - kSpaco - outerWidth);
    if (at.x() < room.left()) at.setX(room.right() + 1 - outerWidth);
  }
  move(at);
}

// A window manager may give the box the focus all the same (the offscreen platform does);
// the box hands it back at once, so that the keys still play.
bool TSignifoj::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) {
    QWidget* game = parentWidget();
    if (game != nullptr && game->isVisible() && !game->isMinimized()) game->activateWindow();
  }
  return QWidget::event(event);
}

void ConnectSignifoj(TForm2& form2, TSignifoj& signifoj) {
  QObject::connect(&form2, &TForm2::VortoTrovita, &signifoj, &TSignifoj::AldonuVorton);
  QObject::connect(&form2, &TForm2::LudoKomencita, &signifoj, &TSignifoj::NovaLudo);
  signifoj.WatchList(form2.ListBox1);
  // The meaning shows when the mouse rests on a word even while another program has the focus.
  form2.setAttribute(Qt::WA_AlwaysShowToolTips);
}
