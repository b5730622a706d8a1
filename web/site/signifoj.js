// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the found words, for a player learning Esperanto: a tap or click on a word
// of the list (or Enter on the list), or "Vortoj" in the game-over message, opens a box with
// the word in its real letters, its parts and its meaning in the player's language, and the
// other words of the game beside it. This part of the page comes once the game plays, with
// its own WebAssembly module (signifoj.wasm, the core's reader of SIGNIFOJ.TXT), so that
// nothing of it delays the first frame; the game plays on whether the meanings come or not.

import { Modulo, fetchBytes, instantiate } from "./kerno.js";
import { kEroAlto, kListAlto } from "./desegno.js";

const kDosiero = "SIGNIFOJ.TXT";
const kAgordo = "literfal-lingvo"; // the language chosen in the box; none: the browser's
const kSupersignitaj = "ŝĝĉĥŭĵ"; // the letters of the codes 91 to 96
const encoder = new TextEncoder();
const $ = (id) => document.getElementById(id);

// The meanings' module with the file read into it.
export class Signifoj extends Modulo {
  // Throws with the reason when `bytes` are not a file of meanings.
  read(bytes) {
    if (this.f.load(this.put(bytes)) !== 1) throw new Error(this.text(this.f.error()));
  }

  // The languages that have glosses, as in the file ("en", "fr", "es").
  languages() {
    return this.text(this.f.languages()).split("\n").filter(Boolean);
  }

  // The language to show: `setting` when it has glosses, else the first of `preferences`
  // (such as navigator.languages) that has, else English.
  choose(setting, preferences) {
    const lines = encoder.encode([setting, ...preferences].join("\n"));
    return this.text(this.f.choose_language(this.put(lines)));
  }

  // The word `codes` (letter codes, as the game gives a found word) explained in `language`
  // or, where that has no gloss, in English: { vorto, partoj, gloso, lingvo }, the gloss
  // and its language empty when the sources have none; null when the word has no line.
  explain(codes, language) {
    // Both are ASCII (letter codes, a language code): written as they are, since a
    // TextEncoder would cost a look-up several times its own time.
    const key = `${codes}\t${language}`;
    const address = this.f.buffer(key.length);
    const memory = this.bytes(address, key.length);
    for (let i = 0; i < key.length; i += 1) memory[i] = key.charCodeAt(i);
    const text = this.text(this.f.explain(key.length));
    if (text === "") return null;
    const [vorto, partoj, gloso, lingvo] = text.split("\t");
    return { vorto, partoj, gloso, lingvo };
  }
}

export async function loadSignifoj(base = "./") {
  const [instance, bytes] = await Promise.all([
    instantiate(base + "signifoj.wasm"),
    fetchBytes(base + kDosiero),
  ]);
  const signifoj = new Signifoj(instance);
  signifoj.read(bytes);
  return signifoj;
}

// A word in letter codes with its real letters, in lower case, as the core writes it:
// "]EVALO" -> "ĉevalo". The box shows the words so also when the meanings are missing.
function realLetters(codes) {
  let word = "";
  for (const c of codes) {
    const code = c.charCodeAt(0);
    word += code >= 91 && code <= 96 ? kSupersignitaj[code - 91] : c.toLowerCase();
  }
  return word;
}

// Languages by their names in Esperanto ("la franca": French), for the note on a gloss
// in another language than the one chosen; another by its own name.
const kNomoj = { ca: "kataluna", de: "germana", en: "angla", es: "hispana", fr: "franca",
  it: "itala", nl: "nederlanda", pl: "pola", pt: "portugala", ru: "rusa" };

// A language's name in that language ("français"), for the choice of language.
function ownName(code) {
  try {
    return new Intl.DisplayNames([code], { type: "language" }).of(code) || code;
  } catch {
    return code;
  }
}

function storedSetting() {
  try {
    return localStorage.getItem(kAgordo) ?? "";
  } catch {
    return ""; // storage refused: the browser's language
  }
}

function store(setting) {
  try {
    if (setting) localStorage.setItem(kAgordo, setting);
    else localStorage.removeItem(kAgordo);
  } catch {
    // Storage refused: the choice holds for this visit.
  }
}

// On a first visit the service worker is fetching the whole site to keep it, the meanings
// with it: they are fetched once it has them, and then from it, rather than twice.
async function workerSettled(registration) {
  const settling = await registration;
  const worker = settling?.installing ?? settling?.waiting;
  if (!worker) return;
  await new Promise((resolve) => {
    const settled = () => {
      if (worker.state === "activated" || worker.state === "redundant") resolve();
    };
    worker.addEventListener("statechange", settled);
    settled();
  });
}

const kKesto = `
<dialog id="signifo" aria-labelledby="signifo-vorto">
  <div id="signifo-vortoj" role="group" aria-label="Trovitaj vortoj"></div>
  <h2 id="signifo-vorto" lang="eo"></h2>
  <p id="signifo-partoj" lang="eo"></p>
  <p id="signifo-gloso"></p>
  <p id="signifo-noto"></p>
  <div class="butonvico">
    <label>Lingvo <select id="signifo-lingvo"></select></label>
    <form method="dialog"><button>Fermu</button></form>
  </div>
</dialog>`;

// The box with the meanings, for the game `ludo` (ludo.js): made once, opened on a word.
export class SignifKesto {
  constructor(ludo) {
    this.ludo = ludo;
    this.signifoj = null; // the meanings once read
    this.fault = null; // why they could not be, once that is known
    this.words = []; // the words the box offers, in letter codes, and the one shown
    this.shown = 0;
    const style = document.createElement("link");
    style.rel = "stylesheet";
    style.href = "signifoj.css";
    document.head.append(style);
    document.body.insertAdjacentHTML("beforeend", kKesto);
    this.box = $("signifo");
    this.listen();
  }

  // Fetches the meanings; the box says what became of them.
  async load(registration) {
    try {
      await workerSettled(registration);
      this.signifoj = await loadSignifoj();
    } catch (error) {
      this.fault = error.message || String(error);
    }
    this.fillLanguages();
    if (this.box.open) this.render();
  }

  // The words found in the game, the one at `index` shown (the last by default).
  show(index = -1) {
    this.words = this.ludo.kerno.gameWords();
    if (this.words.length === 0) return Promise.resolve();
    this.shown = index < 0 ? this.words.length - 1 : Math.min(index, this.words.length - 1);
    const list = $("signifo-vortoj");
    list.replaceChildren(
      ...this.words.map((codes, i) => {
        const button = document.createElement("button");
        button.lang = "eo";
        button.textContent = realLetters(codes);
        button.dataset.i = String(i);
        return button;
      }),
    );
    this.render();
    // The game stands still while the box is open, as with the information window.
    this.ludo.pause();
    this.box.showModal();
    // The shown word's button takes the focus (and is scrolled to), so that Tab goes on
    // from it; showModal would give it to the first word.
    list.querySelector("[aria-pressed='true']")?.focus();
    return new Promise((resolve) => this.box.addEventListener("close", resolve, { once: true }));
  }

  language() {
    const preferences = navigator.languages?.length ? navigator.languages : [navigator.language];
    return this.signifoj.choose(storedSetting(), preferences);
  }

  fillLanguages() {
    const select = $("signifo-lingvo");
    const languages = this.signifoj ? this.signifoj.languages() : [];
    select.replaceChildren(
      new Option("laŭ la retumilo", ""),
      ...languages.map((code) => {
        const option = new Option(ownName(code), code);
        option.lang = code;
        return option;
      }),
    );
    const setting = storedSetting();
    select.value = languages.includes(setting) ? setting : "";
    select.disabled = languages.length === 0;
  }

  render() {
    const codes = this.words[this.shown];
    for (const button of $("signifo-vortoj").children) {
      button.setAttribute("aria-pressed", String(Number(button.dataset.i) === this.shown));
    }
    $("signifo-vorto").textContent = realLetters(codes);
    const gloss = $("signifo-gloso");
    let parts = "";
    let meaning = "";
    let note;
    if (this.signifoj) {
      const language = this.language();
      const klarigo = this.signifoj.explain(codes, language);
      parts = klarigo?.partoj ?? "";
      if (klarigo?.gloso) {
        meaning = klarigo.gloso;
        gloss.lang = klarigo.lingvo;
        const name = (code) => kNomoj[code] ?? ownName(code);
        note =
          klarigo.lingvo === language
            ? ""
            : `Mankas signifo en la ${name(language)}; jen ĝi en la ${name(klarigo.lingvo)}.`;
      } else {
        note = "La fontoj ne havas signifon de ĉi tiu vorto.";
      }
    } else if (this.fault !== null) {
      note = "Ne eblis ŝargi la signifojn.";
    } else {
      note = "La signifoj ankoraŭ ŝargiĝas…";
    }
    $("signifo-partoj").textContent = parts;
    gloss.textContent = meaning;
    gloss.hidden = meaning === "";
    $("signifo-noto").textContent = note;
  }

  listen() {
    // A tap or click on an entry of the list shows that word; Enter on the list, the last.
    const list = $("listo");
    list.tabIndex = 0;
    list.setAttribute("role", "button");
    list.setAttribute("aria-label", "Lastaj trovitaj vortoj: montru iliajn signifojn");
    list.addEventListener("click", (event) => {
      const box = list.getBoundingClientRect();
      const row = Math.floor((((event.clientY - box.top) / box.height) * kListAlto) / kEroAlto);
      const shown = this.ludo.state.words.length;
      if (row < 0 || row >= shown) return;
      this.show(this.ludo.kerno.gameWords().length - shown + row);
    });
    list.addEventListener("keydown", (event) => {
      if (event.key === "Enter") this.show();
    });

    $("signifo-vortoj").addEventListener("click", (event) => {
      const button = event.target.closest("button");
      if (!button) return;
      this.shown = Number(button.dataset.i);
      this.render();
    });
    $("signifo-lingvo").addEventListener("change", (event) => {
      store(event.target.value);
      this.render();
    });
    // A tap outside the box closes it, as Escape does.
    this.box.addEventListener("click", (event) => {
      const r = this.box.getBoundingClientRect();
      const x = event.clientX;
      const y = event.clientY;
      const inside = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
      if (event.target === this.box && !inside) this.box.close();
    });
    this.box.addEventListener("close", () => this.ludo.resume());
  }
}

// The box for `ludo`, its meanings fetched once the service worker (`registration`, a
// promise of it or of null) has the site.
export function prepare(ludo, registration) {
  const kesto = new SignifKesto(ludo);
  kesto.load(registration);
  return kesto;
}
