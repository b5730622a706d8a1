// SPDX-License-Identifier: GPL-2.0-or-later
// The page of the game: the windowed game's window in a browser. The game runs in the
// WebAssembly core, as the window's does (its list, its timer's on and off, its end); this
// module runs the timer as the core says, listens to keys and touches, draws, and runs the
// menu, the game-over message, the name box and the results.

import { loadPageKerno } from "./kerno.js";
import * as desegno from "./desegno.js";
import { layOut } from "./plano.js";
import * as rezultoj from "./rezultoj.js";
import { Muziko } from "./sono.js";

const $ = (id) => document.getElementById(id);

// The virtual-key codes of the arrows, which the touches and the buttons stand for.
const kMaldekstren = 37;
const kSupren = 38;
const kDekstren = 39;
const kSuben = 40;
const kSwipe = 24; // CSS pixels a finger moves for a swipe rather than a tap
// "Fino" where the tab stays open: the game has ended; the menu begins a new one.
const kFino = 'La ludo estas finita. Por ludi denove, elektu "Nova Ludo" en la menuo "Elektu!".';

function newSeed() {
  return crypto.getRandomValues(new Uint32Array(1))[0];
}

// A message box with one button (and "Vortoj" when `words`); resolves with the button taken.
function showMessage(text, words = false) {
  const box = $("mesagho");
  $("mesagho-teksto").textContent = text;
  $("mesagho-vortoj").hidden = !words;
  box.returnValue = "";
  box.showModal();
  return new Promise((resolve) => {
    box.addEventListener("close", () => resolve(box.returnValue), { once: true });
  });
}

// The name box: the name typed, or an empty name when it is cancelled.
function askName() {
  const box = $("nomo");
  const field = $("nomo-kampo");
  field.value = "";
  box.returnValue = "";
  box.showModal();
  field.focus();
  return new Promise((resolve) => {
    box.addEventListener("close", () => resolve(box.returnValue === "bone" ? field.value : ""), {
      once: true,
    });
  });
}

class Ludo {
  constructor(kerno) {
    this.kerno = kerno;
    this.muziko = new Muziko($("ludu"), $("pauzu"));
    this.timeout = null; // the timer's countdown, while the core's timer is on and the page shown
    this.timerStarts = -1; // the core's count of whole countdowns, as last followed
    this.state = kerno.state();
    this.shapes = kerno.shapes();
    this.boardContext = null;
    this.listContext = null;
    this.shownBoard = null; // the board and the words as last drawn
    this.shownWords = null;
    this.drawPending = false;
    this.signifoj = null; // the box of the words' meanings (signifoj.js), once loaded
  }

  // ---- The timer ----

  // Follows the core's timer after each call into the game: off; on, a countdown that runs
  // going on; or a whole countdown again (switched on, or a new interval). A hidden page has
  // no countdown, and gets a whole one when it is shown again.
  followTimer() {
    const { on, starts } = this.state.timer;
    const restart = starts !== this.timerStarts;
    this.timerStarts = starts;
    const runs = on && !document.hidden;
    if (runs && this.timeout !== null && !restart) return;
    clearTimeout(this.timeout);
    this.timeout = runs ? setTimeout(() => this.onTick(), this.state.interval) : null;
  }

  onTick() {
    this.timeout = null;
    this.kerno.tick();
    for (let n = this.kerno.takeFoundCount(); n > 0; n -= 1) this.muziko.beep();
    this.refresh();
    if (this.kerno.takeGameOver()) this.gameOver();
  }

  // ---- Game ----

  // A new game, as the window's activation starts one.
  newGame() {
    this.kerno.newGame(newSeed());
    this.refresh();
  }

  // A key by its virtual-key code; true when it is one of the game's keys. No key plays while
  // a box is open.
  key(virtualKey) {
    if (document.querySelector("dialog[open]")) return false;
    const played = this.kerno.key(virtualKey);
    if (played) this.refresh();
    return played;
  }

  // A box over the game: the game stands while it is open, and goes on after.
  pause() {
    this.kerno.pause();
    this.refresh();
  }

  resume() {
    this.kerno.resume();
    this.refresh();
  }

  async gameOver() {
    this.muziko.stop();
    // The game's words and their meanings (signifoj.js) can be looked at before the results.
    const words = this.signifoj && this.kerno.gameWords().length > 0;
    if ((await showMessage(this.kerno.ludoFinita(), words)) === "vortoj") await this.signifoj.show();
    await this.AldonuRezulton(this.state.score);
  }

  async AldonuRezulton(score) {
    await rezultoj.load(this.kerno);
    if (!this.kerno.qualifies(score)) return;
    const name = await askName();
    try {
      await rezultoj.enterResult(this.kerno, name, score);
    } catch (error) {
      await showMessage(error.message);
    }
    this.showResults();
  }

  // ---- Drawing ----

  refresh() {
    this.state = this.kerno.state();
    const score = String(this.state.score);
    if ($("poentoj").value !== score) $("poentoj").value = score;
    this.followTimer();
    this.requestDraw();
  }

  requestDraw() {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => {
      this.drawPending = false;
      this.draw();
    });
  }

  // Draws what changed since the last drawing; everything after arrange() sized the canvases.
  draw() {
    if (this.boardContext === null) return;
    desegno.drawBoard(this.boardContext, this.state.board, this.shapes, this.shownBoard);
    this.shownBoard = this.state.board;
    const words = this.state.words.join("\n");
    if (words !== this.shownWords) desegno.drawList(this.listContext, this.state.words, this.shapes);
    this.shownWords = words;
    if (!this.firstFrame) {
      this.firstFrame = true;
      performance.mark("literfal-unua-bildo");
    }
  }

  // Lays the page out for the window; it is all drawn again in the next frame.
  arrange() {
    const { scale, listScale } = layOut();
    const { kCelLargho, kCelAlto, kLargho } = desegno;
    this.boardContext = desegno.prepare($("kampo"), kCelLargho * kLargho, kCelAlto * kLargho, scale);
    this.listContext = desegno.prepare($("listo"), desegno.kListLargho, desegno.kListAlto, listScale);
    this.shownBoard = null;
    this.shownWords = null;
    this.requestDraw();
  }

  // ---- The menu ----

  async menu(choice) {
    switch (choice) {
      case "nova":
        this.newGame();
        break;
      case "rezultoj":
        // The results take the focus from the game: it stops, and coming back starts anew.
        this.kerno.halt();
        this.refresh();
        await rezultoj.load(this.kerno);
        this.showResults();
        $("rezultoj-eraro").textContent = "";
        $("rezultoj").showModal();
        await new Promise((resolve) => $("rezultoj").addEventListener("close", resolve, { once: true }));
        this.newGame();
        break;
      case "informoj":
        this.pause();
        $("informoj").showModal();
        // The box takes the focus itself rather than its button at the bottom, and opens at
        // its top: on a small screen the title and the credits stay in sight.
        $("informoj").focus();
        $("informoj").scrollTop = 0;
        await new Promise((resolve) => $("informoj").addEventListener("close", resolve, { once: true }));
        this.resume();
        break;
      case "fino":
        // The game and the music stop, as at the program's end, and the tab closes where the
        // browser lets a page close it (one a script opened); elsewhere the player is told
        // that the game has ended and how to begin again.
        this.kerno.halt();
        this.refresh();
        this.muziko.stop();
        window.close();
        if (!window.closed) await showMessage(kFino);
        break;
      default:
        break;
    }
  }

  showResults() {
    $("rezultoj-teksto").textContent = this.kerno.lines().join("\n");
  }

  // A file that cannot be read (gone, say, by the time it is read) is refused with the
  // message of a file that is not a results table.
  async importFile(file) {
    try {
      const bytes = await file.arrayBuffer().catch(() => {
        throw new Error(rezultoj.kMalbona);
      });
      await rezultoj.importTable(this.kerno, new Uint8Array(bytes));
      $("rezultoj-eraro").textContent = "";
    } catch (error) {
      $("rezultoj-eraro").textContent = error.message;
    }
    this.showResults();
  }

  // ---- Input ----

  listen() {
    // Whenever no box is open, the game's keys play, wherever the focus was left (on the
    // menu's button after it was closed with a click, say); the space then drops the letter
    // rather than pressing the button again.
    window.addEventListener("keydown", (event) => {
      if (!$("menueroj").hidden) return;
      if (this.key(event.keyCode)) event.preventDefault();
    });

    // A tap left or right of the falling letter moves it, a tap on its column trades it;
    // a swipe down drops it, a swipe up trades it.
    const board = $("kampo");
    let start = null;
    board.addEventListener("pointerdown", (event) => {
      start = { x: event.clientX, y: event.clientY, id: event.pointerId };
    });
    board.addEventListener("pointerup", (event) => {
      if (start === null || start.id !== event.pointerId) return;
      const dx = event.clientX - start.x;
      const dy = event.clientY - start.y;
      start = null;
      if (Math.abs(dy) > kSwipe && Math.abs(dy) > Math.abs(dx)) {
        this.key(dy > 0 ? kSuben : kSupren);
        return;
      }
      const column = desegno.columnAt(board, event.clientX);
      if (column < this.state.column) this.key(kMaldekstren);
      else if (column > this.state.column) this.key(kDekstren);
      else this.key(kSupren);
    });
    board.addEventListener("pointercancel", () => {
      start = null;
    });
    board.addEventListener("contextmenu", (event) => event.preventDefault()); // a long press
    for (const button of $("butonoj").querySelectorAll("button")) {
      button.addEventListener("click", () => this.key(Number(button.dataset.klavo)));
    }

    const opener = $("elektu");
    const items = $("menueroj");
    const closeMenu = () => {
      items.hidden = true;
      opener.setAttribute("aria-expanded", "false");
    };
    opener.addEventListener("click", (event) => {
      items.hidden = !items.hidden;
      opener.setAttribute("aria-expanded", String(!items.hidden));
      // Opened from the keyboard (a click of detail 0), the first item takes the focus; opened
      // by a pointer, the focus stays on "Elektu!", so that a space meant to drop the letter
      // closes the menu rather than start a new game.
      if (!items.hidden && event.detail === 0) items.querySelector("button").focus();
    });
    items.addEventListener("click", (event) => {
      const choice = event.target.closest("button")?.dataset.komando;
      if (!choice) return;
      closeMenu();
      opener.blur();
      this.menu(choice);
    });
    document.addEventListener("pointerdown", (event) => {
      if (!event.target.closest("#menuo")) closeMenu();
    });
    document.addEventListener("keydown", (event) => {
      if (event.key === "Escape" && !items.hidden) closeMenu();
    });

    $("eksportu").addEventListener("click", () => rezultoj.exportTable(this.kerno));
    $("importu").addEventListener("change", (event) => {
      const [file] = event.target.files;
      event.target.value = "";
      if (file) this.importFile(file);
    });
    $("fermu-rezultojn").addEventListener("click", () => $("rezultoj").close());
    rezultoj.onOtherTab(async () => {
      await rezultoj.load(this.kerno);
      this.showResults();
    });

    // A hidden page ticks no more; shown again, the game goes on with a full interval.
    document.addEventListener("visibilitychange", () => {
      clearTimeout(this.timeout);
      this.timeout = null;
      this.followTimer();
    });
    window.addEventListener("resize", () => this.arrange());
    window.matchMedia("(pointer: coarse)").addEventListener("change", () => this.arrange());
  }
}

async function start() {
  // The page is in its place (plano.js), its empty well and list painted by the style sheet,
  // while the rules and the words load.
  let kerno;
  try {
    kerno = await loadPageKerno();
  } catch (error) {
    $("eraro").textContent = error.message;
    $("eraro").hidden = false;
    return;
  }
  // The game starts at once, in the task that finished loading the rules: each takes a few
  // milliseconds, far from a long task. The results are read from the browser's store only
  // when a game ends or they are shown.
  const ludo = new Ludo(kerno);
  ludo.listen();
  ludo.arrange();
  ludo.newGame();
  // The first frame is drawn at once, as the well is set up, rather than in the next
  // animation frame: the canvas shows it with the page's next paint all the same.
  ludo.draw();
  // The fonts of the letters and of the list, which the empty well and list do not need, are
  // had while the page is idle, before the first letter falls.
  (window.requestIdleCallback ?? setTimeout)(() => desegno.prepareFonts(ludo.boardContext));
  const sw = navigator.serviceWorker;
  const worker = sw ? sw.register("sw.js").catch(() => null) : null;
  // The meanings of the found words come once the game plays: they never delay it.
  (window.requestIdleCallback ?? setTimeout)(() =>
    import("./signifoj.js").then((m) => (ludo.signifoj = m.prepare(ludo, worker)), () => {}),
  );
}

start();
