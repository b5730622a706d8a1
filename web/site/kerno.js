// SPDX-License-Identifier: GPL-2.0-or-later
// The game's rules, compiled to WebAssembly from the same core as the desktop programs,
// and the word list: both fetched at once, then wrapped in a small class. The module
// imports nothing and is called directly, without generated glue.

const utf8 = new TextDecoder();
const encoder = new TextEncoder();

export const kLargho = 9; // the well's rows and columns, as the core has them (checked at build)

// A module of the site: its exports, bytes and texts through its memory.
export class Modulo {
  constructor(instance) {
    this.f = instance.exports;
    this.f._initialize();
  }

  bytes(address, size) {
    return new Uint8Array(this.f.memory.buffer, address, size);
  }

  // Copies `bytes` into the module's buffer; returns their count.
  put(bytes) {
    const address = this.f.buffer(bytes.length);
    this.bytes(address, bytes.length).set(bytes);
    return bytes.length;
  }

  text(address) {
    const memory = new Uint8Array(this.f.memory.buffer);
    let end = address;
    while (memory[end] !== 0) end += 1;
    return utf8.decode(memory.subarray(address, end));
  }
}

export class Kerno extends Modulo {
  loadWords(bytes) {
    return this.f.load_words(this.put(bytes)) === 1;
  }

  newGame(seed) {
    this.f.new_game(seed >>> 0);
  }

  tick() {
    this.f.tick();
  }

  // A key by its virtual-key code (KeyboardEvent.keyCode; 37 to 40 the arrows, 32 the space
  // bar), played when the game takes keys: true when it is one of the game's keys.
  key(virtualKey) {
    return this.f.key(virtualKey) === 1;
  }

  // A box over the game holds its timer, which runs again after it if it ran.
  pause() {
    this.f.pause();
  }

  resume() {
    this.f.resume();
  }

  // The results are shown: the timer stays off until the next new game.
  halt() {
    this.f.halt();
  }

  // What the page says when a game has ended.
  ludoFinita() {
    return this.text(this.f.ludo_finita());
  }

  // True once after the game has ended.
  takeGameOver() {
    return this.f.take_game_over() === 1;
  }

  // How each letter code is drawn: [the capital its cell shows, its mark "^" or "~" or null].
  shapes() {
    const shapes = [];
    for (let code = 0; code <= 96; code += 1) {
      const mark = String.fromCharCode(this.f.mark(code));
      shapes.push([String.fromCharCode(this.f.picture_letter(code)), mark === " " ? null : mark]);
    }
    return shapes;
  }

  // The game as the page draws it. `words` are "WORD points" in letter codes. The timer
  // should run while `timer.on`, and start a whole countdown again whenever `timer.starts`
  // changes.
  state() {
    const words = [];
    for (let i = 0, n = this.f.word_count(); i < n; i += 1) words.push(this.text(this.f.word(i)));
    return {
      board: this.bytes(this.f.board(), kLargho * kLargho).slice(),
      letter: this.f.letter(),
      column: this.f.column(),
      row: this.f.row(),
      score: this.f.score(),
      level: this.f.level(),
      interval: this.f.interval(),
      timer: { on: this.f.timer_on() === 1, starts: this.f.timer_starts() },
      words,
    };
  }

  // The words found in the game, oldest first, in letter codes.
  gameWords() {
    return this.text(this.f.game_words()).split(" ").filter(Boolean);
  }

  // Words found since the last call.
  takeFoundCount() {
    return this.f.found_count();
  }

  table() {
    return this.bytes(this.f.table(), 280).slice();
  }

  // False, and the table unchanged, when `bytes` are not a results file.
  setTable(bytes) {
    return this.f.set_table(this.put(bytes)) === 1;
  }

  setDefaultTable() {
    this.f.set_default_table();
  }

  qualifies(score) {
    return this.f.qualifies(score) === 1;
  }

  enter(name, score) {
    this.f.enter(this.put(encoder.encode(name)), score);
  }

  lines() {
    return [1, 2, 3, 4, 5].map((place) => this.text(this.f.line(place)));
  }
}

export async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

export async function instantiate(url) {
  const response = fetch(url);
  try {
    return (await WebAssembly.instantiateStreaming(response, {})).instance;
  } catch (error) {
    // A host that serves the module without its media type: compile from the bytes.
    if (!(error instanceof TypeError)) throw error;
    const bytes = await (await fetch(url)).arrayBuffer();
    return (await WebAssembly.instantiate(bytes, {})).instance;
  }
}

const kRikordo = 8; // a record of VORTOJ.BIN: the length, then seven letter codes or 0
const kNulo = 48; // "0"
const kLinio = 10; // "\n"

// The records of VORTOJ.BIN from the word list as the site has it, VORTOJ.TXT (written by
// web/pack_words.py): one line a record, a digit for the letters the word shares with the
// word before, then its other letters. The sorted list so comes in a third of the bytes. A
// text that is not such a list gives records the rules refuse, as they refuse a bad file.
export function recordsOf(text) {
  // Every line is at least a digit and its end: room for all records. One pass, with no call
  // a byte: the page runs it once, before its code is optimised.
  const records = new Uint8Array(Math.ceil(text.length / 2) * kRikordo);
  let at = 0;
  let before = 0; // the length of the word before
  let i = 0;
  while (i < text.length) {
    const shared = text[i] - kNulo;
    if (!(shared >= 0 && shared <= before)) return new Uint8Array(0);
    for (let k = 1; k <= shared; k += 1) records[at + k] = records[at + k - kRikordo];
    let length = shared;
    for (i += 1; i < text.length && text[i] !== kLinio; i += 1) {
      if (length === kRikordo - 1) return new Uint8Array(0);
      length += 1;
      records[at + length] = text[i];
    }
    records[at] = length;
    before = length;
    at += kRikordo;
    i += 1;
  }
  return records.subarray(0, at);
}

// The rules with the word list loaded; rejects with "Erraro en legado VORTOJ.BIN" when the
// list cannot be had ("Erraro", with two r's, is the game's own message, word for word).
export async function loadKerno(base = "./") {
  const [instance, words] = await Promise.all([
    instantiate(base + "literfal.wasm"),
    fetchBytes(base + "VORTOJ.TXT").then(recordsOf, () => null),
  ]);
  const kerno = new Kerno(instance);
  if (words === null || !kerno.loadWords(words)) {
    throw new Error("Erraro en legado VORTOJ.BIN");
  }
  return kerno;
}

let pageKerno = null;

// The page's rules, loaded once. index.html asks for them as soon as this module is in, so
// that the module compiles and the word list's tree is built while the page's other modules
// still come and it is laid out; the game then takes them as they are.
export function loadPageKerno() {
  pageKerno ??= loadKerno();
  return pageKerno;
}
