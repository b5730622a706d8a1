// SPDX-License-Identifier: GPL-2.0-or-later
// The information text, written once for every front end: the console's information screen,
// and the rules with the keys that the information window shows in its memo and the web page
// in its information box. The page has no C++ of its own for it: web/informoj.cmake copies
// the window's lines into index.html when the site is built, and the test scripts read them
// here too (literfal_test.informoj). So each line stays one string literal followed by a
// comma, without escapes or quotes inside; a line's trailing spaces are part of the text.
#pragma once

#include <iterator>
#include <string_view>

namespace literfal {

// The console's information screen, its 24 rows from the top: the title and credits, then
// the rules wrapped for the terminal and its own keys.
inline constexpr std::string_view kKonzolaInformEkrano[] = {
    "                        LITERFAL",
    "                     por DOS teksto",
    "         Linuksa versio de la projekto Literfal, por terminalo",
    "     Faris: la kontribuantoj de Literfal; vortoj el wesperanto,",
    "       FreeDict epo-eng kaj fortunes-eo. Libera programo (GPL-2+).",
    "",
    "      De plafono al la planko falas diversaj ",
    "literoj. Kaj do? Provu konstrui kiom ajn eble ",
    "vortojn troveblajn en PIV, kiuj estas longaj inter",
    "3 kaj 7 literojn. Kiam vi kolektas la vorton, ",
    "la vorto malaperas, kaj vi ricevas spacon por ",
    "daurigi la ludon. Se la vorto ne troveblas en PIV ",
    "kriu libere, sed la komputilo ne zorgos pri vi.",
    "Se vi opinias ke la vorto ekzistas en PIV, informu ",
    "min por korekti la programon. La ludo dum la tempo",
    "estas pli kaj pli rapida. La fino de la ludo estas ",
    "kiam vi ne plu havas spacon.",
    "",
    "Vi povas uzi jenajn klavojn:",
    "",
    "O       Maldekstren",
    "P       Dekstren",
    "Q       Provu hazardon per alia litero",
    "Spaco   Faligu la literon",
};
static_assert(std::size(kKonzolaInformEkrano) == 24);

// The rules and the keys of the information window (Memo1 of TInformoj), one line each, and
// of the web page's information box, which plays with the window's keys.
inline constexpr std::string_view kFenestraRegulTeksto[] = {
    "     De plafono al la planko falas diversaj literoj. Kaj do? Provu konstrui",
    "kiom ajn eble vortojn troveblajn en PIV, kiuj estas longaj inter 3 kaj 7",
    "literojn. Kiam vi kolektas la vorton, la vorto malaperas, kaj vi ricevas",
    "spacon por daurigi la ludon. Se la vorto ne troveblas en PIV kriu libere,",
    "sed la komputilo ne zorgos pri vi. Se vi opinias ke la vorto ekzistas en ",
    "PIV, informu min por korekti la programon. La ludo dum la tempo estas pli ",
    "kaj pli rapida. La fino de la ludo estas kiam vi ne plu havas spacon.",
    "",
    "Vi povas uzi jenajn klavojn:",
    "",
    "Dekstren, Maldekstren   Movigu literon",
    "Supren                            Provu hazardon per alia litero",
    "Suben                             Faligu la literon",
    "",
    "  Ha, jes, vi povus havi muzikon, se vi elektus verdan butonon per la ",
    "muso.",
};
static_assert(std::size(kFenestraRegulTeksto) == 16);

}  // namespace literfal
