#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The web page in a real browser: Debian's Chromium, driven through chromedriver, against
the built site served on 127.0.0.1 by scripts/serve-web. One browser serves every case.

    web_test.py SITE WEB_DRIVER LFLINUX ENTER_RESULT [unittest arguments]

SITE is build-web/site; WEB_DRIVER plays the page's game natively for the comparison;
LFLINUX and ENTER_RESULT carry results to and from the desktop programs' file."""

import base64
import os
import random
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import literfal_test  # noqa: E402

SITE, WEB_DRIVER, LFLINUX, ENTER_RESULT = (os.path.abspath(a) for a in sys.argv[1:5])
del sys.argv[1:5]
SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "serve-web")
# The word list as the desktop programs read it; the site has it as VORTOJ.TXT.
VORTOJ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "data", "VORTOJ.BIN"))
WAIT = 120  # seconds: an upper bound for anything to appear (a loaded machine), never a pass/fail time
SKIP = 77

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.select import Select
except ImportError:
    print("python3-selenium is not installed (scripts/install-deps test)")
    sys.exit(SKIP)


def end_with_parent():
    """In a child: SIGTERM when this test process ends, however it ends."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Server:
    """scripts/serve-web on a free port, until stop()."""

    def __init__(self, folder=SITE):
        self.process = subprocess.Popen([sys.executable, SERVE, "--folder", folder],
                                        stdout=subprocess.PIPE, text=True,
                                        preexec_fn=end_with_parent)
        self.address = self.process.stdout.readline().strip()
        assert self.address.startswith("http://127.0.0.1:"), self.address

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)
        self.process.stdout.close()


def start_browser(downloads):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--autoplay-policy=no-user-gesture-required"):
        options.add_argument(argument)
    # The pages opened are the site's own; Chromium's sandbox needs user namespaces that
    # containers and root do not give it.
    options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"download.default_directory": downloads})
    # Its profile, crash reports, caches and temporary files in a folder of the test's own,
    # removed with the downloads: nothing left in the home folder or in /tmp.
    home = os.path.join(downloads, "chromium-home")
    os.mkdir(home)
    env = dict(os.environ, HOME=home, TMPDIR=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"))
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver", env=env), options=options)


def setUpModule():
    global browser, server, downloads
    for needed in (os.path.join(SITE, "index.html"), "/usr/bin/chromium", "/usr/bin/chromedriver"):
        if not os.path.exists(needed):
            raise unittest.SkipTest(f"{needed} is missing (./test builds the site and installs Chromium)")
    downloads = tempfile.mkdtemp(prefix="literfal-web-")
    unittest.addModuleCleanup(shutil.rmtree, downloads, ignore_errors=True)
    server = Server()
    unittest.addModuleCleanup(server.stop)
    browser = start_browser(downloads)
    unittest.addModuleCleanup(browser.quit)
    browser.set_script_timeout(WAIT)


def wait_until(predicate, what, timeout=WAIT):
    return literfal_test.wait_until(predicate, what, timeout)


def steps_for(seed, count):
    """A fixed mix of ticks and keys, with a new game now and then."""
    rng = random.Random(seed)
    return "".join(rng.choices("tttttlrudn", weights=[1] * 5 + [1, 1, 0.6, 0.8, 0.02], k=count))


# The page's record of every step, the same as web_driver prints: the core as the page loads
# it, called the way the page calls it.
REPLAY = """
const [seed, steps, done] = arguments;
const { loadKerno } = await import("./kerno.js");
const kerno = await loadKerno();
const keys = { l: 37, r: 39, u: 38, d: 40 };
let games = 0;
const lines = [];
kerno.newGame(seed);
for (const step of steps) {
  if (step === "t") kerno.tick();
  else if (step === "n") kerno.newGame(seed + ++games);
  else kerno.key(keys[step]);
  const s = kerno.state();
  const board = String.fromCharCode(...s.board);
  lines.push([board, s.letter, s.column, s.row, s.score, s.level, s.interval, s.timer.on ? 1 : 0,
              s.words.join("|")].join(" "));
}
done(lines.join("\\n"));
"""


# The table in the page's IndexedDB, written (none: removed) and read as the page keeps it.
STORE = """
const [text, done] = arguments;
const open = indexedDB.open('literfal', 1);
open.onupgradeneeded = () => open.result.createObjectStore('rezultoj');
open.onsuccess = () => {
  const t = open.result.transaction('rezultoj', 'readwrite');
  const store = t.objectStore('rezultoj');
  if (text === null) store.clear();
  else store.put(Uint8Array.from(atob(text), (c) => c.charCodeAt(0)), 'LITERFAL.REZ');
  t.oncomplete = () => { open.result.close(); done(); };
};
"""
READ = """
const done = arguments[0];
const open = indexedDB.open('literfal', 1);
open.onupgradeneeded = () => open.result.createObjectStore('rezultoj');
open.onsuccess = () => {
  const get = open.result.transaction('rezultoj').objectStore('rezultoj').get('LITERFAL.REZ');
  get.onsuccess = () => {
    open.result.close();
    done(get.result ? btoa(String.fromCharCode(...new Uint8Array(get.result))) : null);
  };
};
"""


# Every letter code drawn in the middle cell of an empty well on a canvas the size of the
# page's, then moved left, down and away, each step drawn as the page draws a move (only the
# changed cells). Returns what went wrong: ink outside the letter's cell, or a step whose
# canvas differs from the same board drawn whole.
LETTERS_IN_THEIR_CELLS = """
const done = arguments[0];
Promise.all([import('./desegno.js'), import('./kerno.js').then((k) => k.loadKerno())])
    .then(([d, kerno]) => {
  const shapes = kerno.shapes();
  const kampo = document.getElementById('kampo');
  const canvas = (c) => Object.assign(document.createElement('canvas'),
                                      { width: kampo.width, height: kampo.height });
  const moving = canvas(), whole = canvas();
  const g = moving.getContext('2d', { willReadFrequently: true });
  const w = whole.getContext('2d', { willReadFrequently: true });
  const edge = (i, size) => Math.round(i * size / 9);
  // The pixels of cells (rows 3 to 6, columns 2 to 5): all a letter in (4, 4) could reach.
  const x0 = edge(2, moving.width), y0 = edge(3, moving.height);
  const x1 = edge(6, moving.width), y1 = edge(7, moving.height);
  const region = (ctx) => ctx.getImageData(x0, y0, x1 - x0, y1 - y0).data;
  const faults = [];
  const empty = new Uint8Array(81).fill(32);
  for (let code = 65; code <= 96; code++) {
    d.drawBoard(g, empty, shapes);
    let shown = empty;
    const at = (row, column) => {
      const board = empty.slice();
      if (row !== null) board[row * 9 + column] = code;
      d.drawBoard(g, board, shapes, shown);
      shown = board;
      return board;
    };
    at(4, 4);
    const cell = [edge(4, moving.width), edge(4, moving.height), edge(5, moving.width), edge(5, moving.height)];
    const pixels = region(g);
    for (let i = 0; i < pixels.length; i += 4) {
      const x = x0 + (i / 4) % (x1 - x0), y = y0 + Math.floor(i / 4 / (x1 - x0));
      const inside = x >= cell[0] && x < cell[2] && y >= cell[1] && y < cell[3];
      if (!inside && (pixels[i] !== 255 || pixels[i + 1] !== 255 || pixels[i + 2] !== 0)) {
        faults.push(`${code}: ink at (${x - cell[0]}, ${y - cell[1]}) from its cell`);
        break;
      }
    }
    for (const [name, row, column] of [['left', 4, 3], ['down', 5, 3], ['away', null, 0]]) {
      const board = at(row, column);
      d.drawBoard(w, board, shapes);
      const a = region(g), b = region(w);
      const differ = a.findIndex((v, i) => v !== b[i]);
      if (differ >= 0) {
        const p = differ >> 2;
        faults.push(`${code} ${name}: pixel (${p % (x1 - x0)}, ${Math.floor(p / (x1 - x0))}) left`);
      }
    }
  }
  done(faults);
});
"""

# The marks of the found-words list, as test_the_list_marks_u_... reads them.
LIST_MARKS = """
const done = arguments[0];
Promise.all([import('./desegno.js'), import('./kerno.js').then((k) => k.loadKerno())])
    .then(([d, kerno]) => {
  const shapes = kerno.shapes();
  const c = document.getElementById('listo'), g = c.getContext('2d', { willReadFrequently: true });
  d.drawList(g, ['KAT 27', '_ANO 24', 'K[ 9'], shapes);
  const unit = c.width / 121;
  const font = '11px "Liberation Mono", "Courier New", Courier, monospace';
  g.font = font;
  const advance = g.measureText('M').width;
  // The dark pixels of `ctx` over the character at `column`, rows top to bottom (the list's
  // pixels), as rows of '#' and '.' cut to their box; and the device row of the last one.
  const ink = (ctx, column, top, bottom) => {
    const x = Math.floor((2 + advance * column) * unit), w = Math.ceil(advance * unit);
    const y = Math.round(top * unit), h = Math.round(bottom * unit) - y;
    const p = ctx.getImageData(x, y, w, h).data;
    const rows = [];
    for (let r = 0; r < h; r++) {
      let row = '';
      for (let k = 0; k < w; k++) row += p[(r * w + k) * 4] < 128 ? '#' : '.';
      rows.push(row);
    }
    const filled = rows.map((row) => row.includes('#'));
    const first = filled.indexOf(true), last = filled.lastIndexOf(true);
    if (first < 0) return [[], null];
    const cols = rows.slice(first, last + 1);
    const left = Math.min(...cols.map((row) => row.indexOf('#')));
    const right = Math.max(...cols.map((row) => row.lastIndexOf('#')));
    return [cols.map((row) => row.slice(left, right + 1)), y + last];
  };
  const glyphs = document.createElement('canvas');
  glyphs.width = c.width;
  glyphs.height = c.height;
  const h = glyphs.getContext('2d', { willReadFrequently: true });
  h.setTransform(unit, 0, 0, unit, 0, 0);
  h.fillStyle = '#ffffff';
  h.fillRect(0, 0, 121, 104);
  h.fillStyle = '#000000';
  h.font = font;
  h.textBaseline = 'middle';
  h.fillText('~^', 2, 50);
  done({ U: ink(g, 0, 20, 26), A: ink(g, 1, 20, 26), S: ink(g, 1, 40, 46),
         '~': ink(h, 0, 30, 70), '^': ink(h, 1, 30, 70),
         // The device row under each entry's six top rows.
         under: { U: 26 * unit, S: 46 * unit } });
});
"""

class Page(unittest.TestCase):
    """Each case starts on a fresh page of the site with nothing stored."""

    def setUp(self):
        self.open_page()

    def tearDown(self):
        for handle in browser.window_handles[1:]:
            browser.switch_to.window(handle)
            browser.close()
        browser.switch_to.window(browser.window_handles[0])
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def open_page(self, width=1280, height=800, ratio=1, mobile=False):
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                {"enabled": mobile, "maxTouchPoints": 5})
        browser.get(server.address)
        browser.execute_async_script(STORE, None)
        browser.refresh()
        self.wait_for_game()

    def wait_for_game(self):
        wait_until(lambda: browser.execute_script(
            "return performance.getEntriesByName('literfal-unua-bildo').length > 0"), "the first frame")

    def js(self, script, *arguments):
        return browser.execute_script(script, *arguments)

    def cells(self):
        """The well as the canvas shows it: for each cell, 'Y' yellow (empty), 'L' a letter."""
        return self.js("""
            const c = document.getElementById('kampo');
            const g = c.getContext('2d');
            let out = '';
            for (let r = 0; r < 9; r++) for (let k = 0; k < 9; k++) {
              const x = Math.floor((k + 0.5) * c.width / 9), y = Math.floor((r + 0.06) * c.height / 9);
              const [red, green, blue] = g.getImageData(x, y, 1, 1).data;
              out += red > 200 && green > 200 && blue < 60 ? 'Y' : red < 40 && green < 40 ? 'L' : '?';
            }
            return out;""")

    def dialog_open(self, name):
        return self.js(f"return document.getElementById('{name}').open")

    def menu(self, item):
        browser.find_element(By.ID, "elektu").click()
        browser.find_element(By.CSS_SELECTOR, f"#menueroj [data-komando='{item}']").click()

    def store_table(self, places):
        browser.execute_async_script(STORE, base64.b64encode(literfal_test.table(places)).decode())

    def stored_places(self):
        data = self.stored_bytes()
        return literfal_test.places(data) if data else None

    def stored_bytes(self):
        """The table the page keeps, or None."""
        text = browser.execute_async_script(READ)
        return base64.b64decode(text) if text else None

    def play_to_game_over(self, act):
        """Calls act() until the game-over message shows; returns its text."""
        def over():
            if self.dialog_open("mesagho"):
                return True
            act()
            return False
        wait_until(over, "game over", timeout=600)
        return browser.find_element(By.ID, "mesagho-teksto").text

    def result_lines(self):
        return self.js("return document.getElementById('rezultoj-teksto').textContent").split("\n")

    # ---- The rules: the same as the native core's ----

    def test_games_step_by_step_as_the_native_core_plays_them(self):
        words = VORTOJ
        for seed in (1, 2026, 4000000000):
            with self.subTest(seed=seed):
                steps = steps_for(seed, 4000)
                native = subprocess.run([WEB_DRIVER, words, str(seed), steps], check=True,
                                        capture_output=True, text=True, encoding="latin-1").stdout
                page = browser.execute_async_script(
                    "(async () => {" + REPLAY + "})(...arguments)", seed, steps)
                native_lines = native.splitlines()
                page_lines = page.split("\n")
                self.assertEqual(len(page_lines), len(steps))
                for i, (a, b) in enumerate(zip(native_lines, page_lines)):
                    self.assertEqual(a, b, f"step {i} ({steps[max(0, i - 5):i + 1]})")
                # The sequences really play: words found and games ended.
                fields = [line[82:].split(" ") for line in native_lines]
                self.assertTrue(any(f[7] for f in fields), "no word found")
                self.assertTrue(any(f[6] == "1" for f in fields), "no game ended")

    def test_the_sites_word_list_gives_the_records_of_vortoj_bin_and_a_damaged_one_none(self):
        records = """
            const [text, done] = arguments;
            import('./kerno.js').then(async (k) => {
              const bytes = text === null ? await k.fetchBytes('VORTOJ.TXT')
                                          : new TextEncoder().encode(text);
              done(Array.from(k.recordsOf(bytes)));
            });"""
        self.assertEqual(bytes(browser.execute_async_script(records, None)),
                         literfal_test.read_file(VORTOJ))
        # Lines that no list packed from records makes: a word longer than seven letters, one
        # that shares more letters than the word before has.
        for text in ("0ABAKOJNX\n", "0ABO\n4ABOJ\n"):
            with self.subTest(text=text):
                self.assertEqual(browser.execute_async_script(records, text), [])
        # A list cut short is refused by the rules, with the game's message.
        folder = tempfile.mkdtemp(prefix="literfal-web-vortoj-", dir=downloads)
        for name in os.listdir(SITE):
            if name != "VORTOJ.TXT":
                os.symlink(os.path.join(SITE, name), os.path.join(folder, name))
        whole = literfal_test.read_file(os.path.join(SITE, "VORTOJ.TXT"))
        literfal_test.write_file(os.path.join(folder, "VORTOJ.TXT"), whole[:len(whole) // 2])
        own = Server(folder)
        try:
            browser.get(own.address)
            wait_until(lambda: self.js("return document.getElementById('eraro').hidden === false"),
                       "the word list's message")
            self.assertEqual(browser.find_element(By.ID, "eraro").text,
                             "Erraro en legado VORTOJ.BIN")
        finally:
            own.stop()

    # ---- Playing ----

    def test_a_game_by_keys_to_the_name_box_and_the_result_after_a_reload(self):
        self.store_table([(b"Unu", -1)] * 5)
        body = browser.find_element(By.TAG_NAME, "body")
        # Left moves the falling letter one column.
        letters = wait_until(lambda: (lambda c: c if "L" in c else None)(self.cells()), "the first letter")
        column = letters.index("L") % 9
        body.send_keys(Keys.ARROW_LEFT)
        wait_until(lambda: "L" in self.cells() and self.cells().index("L") % 9 == column - 1, "a move left")
        # Down drops as the space bar does; unlike a space, it cannot press the message's
        # button when the game ends between the look for the message and the key.
        self.assertEqual(self.play_to_game_over(lambda: body.send_keys(Keys.ARROW_DOWN)),
                         "La ludo estas finita")
        browser.find_element(By.CSS_SELECTOR, "#mesagho button").click()
        wait_until(lambda: self.dialog_open("nomo"), "the name box")
        self.assertEqual(browser.find_element(By.ID, "nomo-titolo").text, "Nomo")
        browser.find_element(By.ID, "nomo-kampo").send_keys("Ludovika \u016cbo")
        browser.find_element(By.CSS_SELECTOR, "#nomo button[value='bone']").click()
        wait_until(lambda: self.stored_places() and self.stored_places()[0][0] == "Ludovika \u016cbo".encode(),
                   "the result stored")
        # After the game the keys do nothing.
        board = self.cells()
        body.send_keys(Keys.ARROW_RIGHT, " ")
        self.assertEqual(self.cells(), board)
        browser.refresh()
        self.wait_for_game()
        self.menu("rezultoj")
        wait_until(lambda: self.dialog_open("rezultoj"), "the results")
        self.assertRegex(self.result_lines()[0], r"^ +\d+ Ludovika \u016cbo$")
        self.assertEqual(self.result_lines()[1:], ["    -1 Unu"] * 4)

    def test_keys_play_once_the_menu_is_closed_however_it_was_closed(self):
        opener = lambda: browser.find_element(By.ID, "elektu")
        keys = lambda *k: ActionChains(browser).send_keys(*k).perform()  # to the focused element
        for how, close in (("a click on Elektu!", lambda: opener().click()),
                           ("Escape", lambda: keys(Keys.ESCAPE))):
            with self.subTest(how=how):
                self.open_page()
                column = wait_until(lambda: (lambda c: "L" in c and c.index("L") % 9 + 1)(self.cells()),
                                    "the first letter") - 1
                opener().click()
                wait_until(lambda: self.js("return !document.getElementById('menueroj').hidden"), "the menu")
                close()
                wait_until(lambda: self.js("return document.getElementById('menueroj').hidden"),
                           "the menu closed")
                keys(Keys.ARROW_LEFT)
                wait_until(lambda: "L" in self.cells() and self.cells().index("L") % 9 == column - 1,
                           "a move left")
                keys(" ")
                wait_until(lambda: self.cells()[8 * 9 + column - 1] == "L", "the letter dropped")
                self.assertTrue(self.js("return document.getElementById('menueroj').hidden"))

    def test_a_space_with_the_menu_opened_by_a_click_keeps_the_game(self):
        keys = lambda *k: ActionChains(browser).send_keys(*k).perform()
        self.open_page()
        wait_until(lambda: "L" in self.cells(), "the first letter")
        keys(Keys.ARROW_DOWN)
        wait_until(lambda: "L" in self.cells()[8 * 9:], "the letter dropped")
        board = self.cells()[8 * 9:]
        browser.find_element(By.ID, "elektu").click()
        wait_until(lambda: self.js("return !document.getElementById('menueroj').hidden"), "the menu")
        keys(" ")
        wait_until(lambda: self.js("return document.getElementById('menueroj').hidden"),
                   "the menu closed")
        # Once the page has drawn what the space did: no new game emptied the well.
        browser.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")
        self.assertEqual(self.cells()[8 * 9:], board)

    def test_fino_where_the_tab_stays_open_says_the_game_has_ended_and_how_to_begin_again(self):
        # A tab with a history of its own, which no page may close.
        browser.get("about:blank")
        browser.get(server.address)
        self.wait_for_game()
        self.assertGreater(self.js("return history.length"), 1)
        wait_until(lambda: "L" in self.cells(), "the first letter")
        self.menu("fino")
        wait_until(lambda: self.dialog_open("mesagho"), "the message")
        self.assertEqual(browser.find_element(By.ID, "mesagho-teksto").text,
                         'La ludo estas finita. Por ludi denove, elektu "Nova Ludo" en la menuo "Elektu!".')
        browser.find_element(By.CSS_SELECTOR, "#mesagho button").click()
        # The game has ended: the board stands still and the keys do nothing, until "Nova Ludo".
        board = self.cells()
        ActionChains(browser).send_keys(Keys.ARROW_LEFT, " ").perform()
        time.sleep(1.2)
        self.assertEqual(self.cells(), board)
        self.menu("nova")
        wait_until(lambda: self.cells() != board and "L" in self.cells(), "a new game")

    def touch(self, kind, x, y):
        browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})

    def swipe(self, x, y, dy):
        self.touch("touchStart", x, y)
        for step in range(1, 5):
            self.touch("touchMove", x, y + dy * step / 4)
        self.touch("touchEnd", x, y + dy)

    def test_a_game_by_touch_on_a_phone(self):
        self.open_page(360, 640, 3, mobile=True)
        self.store_table([(b"Unu", -1)] * 5)
        box = self.js("const b = document.getElementById('kampo').getBoundingClientRect();"
                      "return [b.left, b.top, b.width, b.height]")
        left, top, width, height = box
        cell_x = lambda column: left + (column + 0.5) * width / 9
        wait_until(lambda: "L" in self.cells(), "the first letter")
        column = self.cells().index("L") % 9
        # A tap left of the letter moves it left; a tap right of it, right.
        self.touch("touchStart", cell_x(0), top + height / 2)
        self.touch("touchEnd", 0, 0)
        wait_until(lambda: "L" in self.cells() and self.cells().index("L") % 9 == column - 1, "a tap left")
        self.touch("touchStart", cell_x(8), top + height / 2)
        self.touch("touchEnd", 0, 0)
        wait_until(lambda: "L" in self.cells() and self.cells().index("L") % 9 == column, "a tap right")
        # Swipes down drop letters until the well is full.
        text = self.play_to_game_over(lambda: self.swipe(cell_x(4), top + height / 3, height / 4))
        self.assertEqual(text, "La ludo estas finita")
        self.assertEqual(self.js("return document.scrollingElement.scrollTop"), 0)
        browser.find_element(By.CSS_SELECTOR, "#mesagho button").click()
        wait_until(lambda: self.dialog_open("nomo"), "the name box")
        browser.find_element(By.CSS_SELECTOR, "#nomo button[value='nuligu']").click()
        # Cancel enters the result with an empty name.
        wait_until(lambda: self.stored_places() and self.stored_places()[0][0] == b"", "the result stored")

    def test_two_tabs_entering_results_at_once_keep_both(self):
        browser.switch_to.new_window("tab")
        browser.get(server.address)
        self.wait_for_game()
        tabs = browser.window_handles
        enter = """
            const [name, score, at] = arguments;
            window.entered = import('./kerno.js').then(async (k) => {
              const r = await import('./rezultoj.js');
              const kerno = await k.loadKerno();
              await new Promise((go) => setTimeout(go, at - Date.now()));
              await r.enterResult(kerno, name, score);
            });"""
        for round_ in range(4):
            at = self.js("return Date.now()") + 400
            for i, tab in enumerate(tabs):
                browser.switch_to.window(tab)
                self.js(enter, f"Tab{i} {round_}", 6000 + 10 * round_ + i, at)
            for tab in tabs:
                browser.switch_to.window(tab)
                browser.execute_async_script("window.entered.then(() => arguments[0]())")
        names = [name for name, _ in self.stored_places()]
        self.assertEqual(names, [b"Tab1 3", b"Tab0 3", b"Tab1 2", b"Tab0 2", b"Tab1 1"])

    # ---- Results as files ----

    def test_export_reads_in_lflinux_and_lflinux_files_import(self):
        folder = tempfile.mkdtemp(prefix="literfal-web-rez-", dir=downloads)
        os.symlink(VORTOJ, os.path.join(folder, "VORTOJ.BIN"))
        # A file saved the desktop programs' way imports and shows.
        rez = os.path.join(folder, "LITERFAL.REZ")
        subprocess.run([ENTER_RESULT, rez, "Zamenhof", "7777"], check=True, capture_output=True)
        self.menu("rezultoj")
        wait_until(lambda: self.dialog_open("rezultoj"), "the results")
        browser.find_element(By.ID, "importu").send_keys(rez)
        wait_until(lambda: self.result_lines()[0] == "  7777 Zamenhof", "the imported table")
        self.assertEqual(self.stored_bytes(),
                         literfal_test.read_file(rez))
        # A bad file is refused with the message and changes nothing.
        for bad in (literfal_test.read_file(rez)[:279], literfal_test.read_file(rez) + b"x",
                    b"\x33" + literfal_test.read_file(rez)[1:]):
            path = os.path.join(folder, "malbona.REZ")
            literfal_test.write_file(path, bad)
            browser.find_element(By.ID, "importu").send_keys(path)
            wait_until(lambda: browser.find_element(By.ID, "rezultoj-eraro").text, "the message")
            self.assertEqual(browser.find_element(By.ID, "rezultoj-eraro").text, "LITERFAL.REZ estas malbona")
            self.assertEqual(self.result_lines()[0], "  7777 Zamenhof")
            self.js("document.getElementById('rezultoj-eraro').textContent = ''")
        # Export writes the file byte for byte, and lflinux shows it.
        self.store_table([(b"Eksporto \xc5\xacbo", 4242)] + [(b"Alia", 1)] * 4)
        os.remove(rez)
        for name in os.listdir(downloads):
            if name.startswith("LITERFAL"):
                os.remove(os.path.join(downloads, name))
        browser.find_element(By.ID, "eksportu").click()
        exported = os.path.join(downloads, "LITERFAL.REZ")
        wait_until(lambda: os.path.exists(exported) and os.path.getsize(exported) == 280, "the download")
        shutil.move(exported, rez)
        self.assertEqual(literfal_test.places(literfal_test.read_file(rez))[0],
                         (b"Eksporto \xc5\xacbo", 4242))
        self.assertEqual(self.lflinux_results(folder)[:2], ["4242 Eksporto \u016cbo", "1 Alia"])

    def test_an_import_that_cannot_be_read_shows_the_imports_message(self):
        self.store_table([(b"Restas", 55)] + [(b"Alia", 1)] * 4)
        self.menu("rezultoj")
        wait_until(lambda: self.dialog_open("rezultoj"), "the results")
        # A folder is chosen as the file: the browser takes it, and its reading fails, as that
        # of a file removed since it was chosen does.
        folder = tempfile.mkdtemp(prefix="nelegebla-", dir=downloads)
        browser.find_element(By.ID, "importu").send_keys(folder)
        wait_until(lambda: browser.find_element(By.ID, "rezultoj-eraro").text, "the message")
        self.assertEqual(browser.find_element(By.ID, "rezultoj-eraro").text, "LITERFAL.REZ estas malbona")
        self.assertEqual(self.result_lines()[0], "    55 Restas")
        self.assertEqual(self.stored_places()[0], (b"Restas", 55))

    def lflinux_results(self, folder):
        """The result lines lflinux shows on its results screen for the file in `folder`."""
        import pexpect
        import pyte
        screen = pyte.Screen(80, 25)
        stream = pyte.ByteStream(screen)
        # Quoted: pexpect splits a command given without arguments as a shell would.
        child = pexpect.spawn(shlex.quote(LFLINUX), cwd=folder, dimensions=(25, 80),
                              env=dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8"))
        try:
            child.send("3")
            def shown():
                try:
                    stream.feed(child.read_nonblocking(65536, timeout=0.1))
                except pexpect.TIMEOUT:
                    pass
                return [l.strip() for l in screen.display if "Alia" in l or "Eksporto" in l]
            return wait_until(lambda: len(shown()) >= 2 and shown(), "lflinux's results")
        finally:
            child.kill(signal.SIGKILL)
            child.close(force=True)

    def test_information_shows_the_windowed_programs_rules_text(self):
        lines = literfal_test.informoj("kFenestraRegulTeksto")
        self.assertEqual(len(lines), 16)
        self.menu("informoj")
        wait_until(lambda: self.dialog_open("informoj"), "the information")
        self.assertEqual(self.js("return document.getElementById('reguloj').textContent").split("\n"), lines)
        # The game stands still while it is open and goes on after it.
        board = self.cells()
        time.sleep(1.2)
        self.assertEqual(self.cells(), board)
        browser.find_element(By.CSS_SELECTOR, "#informoj button").click()
        wait_until(lambda: self.cells() != board, "the game going on")

    def test_information_opens_at_its_top_on_a_small_phone(self):
        # Its button at the bottom takes the focus, and the box scrolled down to it would hide
        # the title and the credits above.
        for width, height in ((320, 480), (640, 360)):
            with self.subTest(size=f"{width}x{height}"):
                self.open_page(width, height, 2, mobile=True)
                self.menu("informoj")
                wait_until(lambda: self.dialog_open("informoj"), "the information")
                self.assertEqual(self.js("return document.getElementById('informoj').scrollTop"), 0)
                top = self.js("return document.getElementById('kreditoj').getBoundingClientRect().top")
                self.assertGreaterEqual(top, 0)
                browser.find_element(By.CSS_SELECTOR, "#informoj button").click()

    # ---- Drawing ----

    def test_every_letter_stays_inside_its_cell_and_leaves_nothing_when_it_moves(self):
        for width, height, ratio in ((1280, 800, 1), (1280, 800, 2), (1280, 800, 3), (360, 640, 3)):
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.open_page(width, height, ratio, mobile=width < 600)
                self.assertEqual(browser.execute_async_script(LETTERS_IN_THEIR_CELLS), [])

    def test_the_well_after_a_hundred_moves_is_the_well_drawn_whole(self):
        for width, height, ratio, mobile in ((1280, 800, 2, False), (360, 640, 3, True)):
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.open_page(width, height, ratio, mobile)
                rng = random.Random(ratio)
                # A hundred moves, trades and drops, at a player's pace over several ticks.
                for _ in range(100):
                    ActionChains(browser).send_keys(
                        rng.choice([Keys.ARROW_LEFT, Keys.ARROW_RIGHT, Keys.ARROW_UP, " "])).perform()
                    time.sleep(0.03)
                wait_until(lambda: "L" in self.cells(), "letters in the well")
                # The game stands still while the information is open; the well as the moves
                # left it, then as the page draws it whole when the screen changes.
                self.menu("informoj")
                wait_until(lambda: self.dialog_open("informoj"), "the information")
                same = browser.execute_async_script("""
                    const done = arguments[0];
                    const c = document.getElementById('kampo'), g = c.getContext('2d');
                    const frame = () => new Promise((go) => requestAnimationFrame(go));
                    const pixels = () => g.getImageData(0, 0, c.width, c.height).data;
                    (async () => {
                      await frame();
                      const moved = pixels();
                      window.dispatchEvent(new Event('resize'));
                      await frame();
                      const whole = pixels();
                      done(moved.length === whole.length && moved.every((v, i) => v === whole[i]));
                    })();""")
                self.assertTrue(same)

    # ---- Offline, screens ----

    def test_plays_offline_after_the_first_visit(self):
        own = Server()
        try:
            browser.get(own.address)
            browser.execute_async_script(
                "navigator.serviceWorker.ready.then(() => arguments[0]())")
            wait_until(lambda: self.js("return navigator.serviceWorker.controller !== null")
                       or (browser.refresh() or False), "the service worker in control")
        finally:
            own.stop()
        browser.refresh()
        self.wait_for_game()
        before = self.cells()
        wait_until(lambda: "L" in self.cells() and self.cells() != before, "a letter falling offline")
        self.assertFalse(self.js("return document.getElementById('eraro').hidden === false"))

    def test_a_rebuilt_site_replaces_the_kept_one_though_its_files_are_old(self):
        # A host that sends each file's Last-Modified and no cache lifetime, as most do: a
        # browser keeps files years old in its HTTP cache for months without asking.
        folder = tempfile.mkdtemp(prefix="literfal-web-site-", dir=downloads)
        shutil.copytree(SITE, folder, dirs_exist_ok=True)
        old = time.time() - 5 * 365 * 86400
        for name in os.listdir(folder):
            os.utime(os.path.join(folder, name), (old, old))
        own = Server(folder)
        try:
            kept = lambda: browser.execute_async_script(
                "caches.keys().then((names) => arguments[0](names))")
            browser.get(own.address)
            wait_until(lambda: self.js("return navigator.serviceWorker.controller !== null")
                       or (browser.refresh() or False), "the service worker in control")
            [first] = kept()
            # The site rebuilt: a changed page and the service worker of its new version.
            for name, old_text, new_text in (("index.html", "<title>", "<title>Nova "),
                                             ("sw.js", first, first + "-nova")):
                path = os.path.join(folder, name)
                text = literfal_test.read_file(path).decode()
                self.assertIn(old_text, text)
                literfal_test.write_file(path, text.replace(old_text, new_text, 1).encode())
            # As a browser checks on a visit.
            browser.execute_async_script(
                "navigator.serviceWorker.getRegistration().then((r) => r.update()).then(arguments[0])")
            wait_until(lambda: kept() == [first + "-nova"], "the new version kept alone")
            for _ in range(2):
                browser.refresh()
                self.wait_for_game()
                self.assertTrue(browser.title.startswith("Nova "), browser.title)
        finally:
            own.stop()

    # Screens from the smallest phone up, both ways round, and desktops.
    SCREENS = ((320, 480, 2, True), (480, 320, 2, True), (360, 640, 3, True), (640, 360, 3, True),
               (412, 915, 2, True), (915, 412, 2, True), (768, 1024, 2, True), (1024, 768, 2, True),
               (1280, 800, 1, False), (1920, 1080, 2, False), (500, 900, 1, False))

    # The boxes of the page's parts (CSS pixels, [left, top, right, bottom]) by name; the
    # four buttons only when they are shown.
    PARTS = """
        const parts = {};
        for (const id of ['elektu', 'kampo', 'poentoj', 'listo', 'muziko-nomo', 'ludu', 'pauzu'])
          parts[id] = document.getElementById(id);
        if (!document.getElementById('butonoj').hidden)
          for (const b of document.querySelectorAll('#butonoj button')) parts[b.getAttribute('aria-label')] = b;
        const boxes = {};
        for (const [name, e] of Object.entries(parts)) {
          const r = e.getBoundingClientRect();
          boxes[name] = [r.left, r.top, r.right, r.bottom];
        }
        return boxes;"""

    def test_every_part_inside_the_screen_apart_and_usable_by_touch(self):
        for width, height, ratio, mobile in self.SCREENS:
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.open_page(width, height, ratio, mobile)
                boxes = self.js(self.PARTS)
                for name, (left, top, right, bottom) in boxes.items():
                    self.assertTrue(right > left and left >= 0 and top >= 0 and right <= width + 0.5
                                    and bottom <= height + 0.5, f"{name} {boxes[name]}")
                names = list(boxes)
                for i, a in enumerate(names):
                    for b in names[i + 1:]:
                        (l1, t1, r1, b1), (l2, t2, r2, b2) = boxes[a], boxes[b]
                        overlap = min(r1, r2) - max(l1, l2) > 0.5 and min(b1, b2) - max(t1, t2) > 0.5
                        self.assertFalse(overlap, f"{a} {boxes[a]} over {b} {boxes[b]}")
                self.assertEqual(self.js("return document.getElementById('kampo').width"),
                                 round((boxes["kampo"][2] - boxes["kampo"][0]) * ratio))
                if mobile:
                    # Buttons a finger can take, the list's text at least its own 11 px, and on
                    # a phone the four buttons.
                    for name, (left, top, right, bottom) in boxes.items():
                        if name not in ("kampo", "poentoj", "listo", "muziko-nomo"):
                            self.assertGreaterEqual(min(right - left, bottom - top), 24, name)
                    self.assertGreaterEqual(boxes["listo"][2] - boxes["listo"][0], 121)
                    if min(width, height) < 600:
                        self.assertIn("Faligu", boxes)

    def test_the_page_lays_out_at_its_final_size_before_it_first_paints(self):
        # Every layout shift of the page's load, recorded from its first moment.
        record = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.shifts = [];
            new PerformanceObserver((list) => {
              for (const e of list.getEntries()) window.shifts.push(e.value);
            }).observe({ type: 'layout-shift', buffered: true });"""})
        settled = """
            const done = arguments[0];
            requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => done(window.shifts))));"""
        try:
            for width, height, ratio, mobile in self.SCREENS:
                with self.subTest(size=f"{width}x{height}@{ratio}"):
                    browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                        "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": mobile})
                    browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": mobile, "maxTouchPoints": 5})
                    # A first visit, then one with what it left (the cache, the offline copy).
                    browser.get("about:blank")
                    browser.execute_cdp_cmd("Network.clearBrowserCache", {})
                    browser.execute_cdp_cmd("Storage.clearDataForOrigin", {
                        "origin": server.address.rstrip("/"), "storageTypes": "all"})
                    for visit in ("first", "again"):
                        browser.get(server.address)
                        self.wait_for_game()
                        self.assertEqual(browser.execute_async_script(settled), [], visit)
        finally:
            browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                    {"identifier": record["identifier"]})

    def test_nothing_moves_as_the_score_grows(self):
        for width, height, ratio, mobile in ((320, 480, 2, True), (640, 360, 3, True),
                                             (412, 915, 2, True), (1280, 800, 1, False)):
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.open_page(width, height, ratio, mobile)
                # Each score set as the page shows one, and the boxes read in the same task.
                shown = [self.js("document.getElementById('poentoj').value = arguments[0];" + self.PARTS
                                 .replace("return boxes;", "const t = document.createRange();"
                                          "t.selectNodeContents(document.getElementById('poentoj'));"
                                          "const r = t.getBoundingClientRect();"
                                          "return [boxes, [r.left, r.right]];"), score)
                         for score in ("0", "27", "999", "81000", "123456", "1234567")]
                first = {k: v for k, v in shown[0][0].items() if k != "poentoj"}
                for (boxes, (left, right)), score in zip(shown, ("0", "27", "999", "81000", "123456",
                                                                 "1234567")):
                    self.assertEqual({k: v for k, v in boxes.items() if k != "poentoj"}, first, score)
                    self.assertEqual(boxes["poentoj"][:2], shown[0][0]["poentoj"][:2], score)
                    self.assertTrue(left >= 0 and right <= width, f"{score}: {left} to {right}")

    def test_the_list_marks_u_with_the_fonts_tilde_and_the_others_with_a_circumflex(self):
        for width, height, ratio, mobile in ((1280, 800, 1, False), (360, 640, 3, True)):
            with self.subTest(size=f"{width}x{height}@{ratio}"):
                self.open_page(width, height, ratio, mobile)
                # The list as a game draws it, entries with the letters 95 (U) and 91 (S),
                # read in the same task, so that no tick of the game redraws it in between;
                # beside the list font's own "~" and "^" drawn alone. Each as the rows of
                # its dark pixels, cut to their box, and where its lowest row is.
                got = browser.execute_async_script(LIST_MARKS)
                for name, (mark, bottom), (glyph, _) in (("U", got["U"], got["~"]),
                                                          ("S", got["S"], got["^"])):
                    self.assertTrue(mark, f"no mark over {name}")
                    # The same shape, but for a row or column the strip's edge may cut or the
                    # pixel grid's phase may shift by one.
                    rows, cols = max(len(mark), len(glyph)) + 2, max(len(mark[0]), len(glyph[0])) + 2
                    def grid(m, dx, dy):
                        out = [["."] * cols for _ in range(rows)]
                        for y, row in enumerate(m):
                            for x, c in enumerate(row):
                                out[y + 1 + dy][x + 1 + dx] = c
                        return out
                    differ = min(sum(a != b for m, g in zip(grid(mark, dx, dy), grid(glyph, 0, 0))
                                     for a, b in zip(m, g))
                                 for dx in (-1, 0, 1) for dy in (-1, 0, 1))
                    self.assertLessEqual(differ, cols + sum(r.count("#") for r in glyph) // 6,
                                         f"{name}: {mark} against {glyph}")
                    # The mark's ink ends on the last of the entry's six top rows (within a
                    # device pixel and a half: the thin end of a curve is lighter than half).
                    self.assertLessEqual(abs(bottom + 1 - got["under"][name]), 1.5, name)
                self.assertEqual(got["A"][0], [], "a mark over A")


# ---- The meanings of the found words ----

# A game without a key but drops plays the same wherever the drops fall in time (every
# letter lands in the start column): with its seed fixed, the page finds these words, the
# fourth with an accented letter (94, H with circumflex).
SEED = 2567
SEED_WORDS = ["LIA", "NEE", "AGO", "E^O", "INO"]
# The meanings the test site gives: each word "<word> (en)" and "<word> (fr)", but these
# (parts, English, French).
GLOSSES = {
    "E^O": ("eĥ·o", "echo", "écho"),
    "LIA": ("li·a", "her", "son, sa"),
    "NEE": ("ne·e", "no, not at all", ""),
    "AGO": ("ag·o", "", ""),
}
NO_MEANINGS = "Ne eblis ŝargi la signifojn."
NO_GLOSS = "La fontoj ne havas signifon de ĉi tiu vorto."


def lower_letters(codes):
    return "".join("ŝĝĉĥŭĵ"[ord(c) - 91] if ord(c) >= 91 else c.lower() for c in codes)


def meanings_file():
    """SIGNIFOJ.TXT for every word of the site's word list, as the format has it."""
    data = literfal_test.read_file(VORTOJ)
    words = [data[i + 1:i + 1 + data[i]].decode("latin-1") for i in range(0, len(data), 8)]
    lines = [f"LITERFAL-SIGNIFOJ 1\t{len(words)}", "en\tfr"]
    for codes in words:
        word = lower_letters(codes)
        parts, en, fr = GLOSSES.get(codes, (word, f"{word} (en)", f"{word} (fr)"))
        lines.append(f"{parts}\t{en}\t{fr}")
    return ("\n".join(lines) + "\n").encode()


class Meanings(unittest.TestCase):
    """The meanings of found words, on a copy of the site with meanings made for the test
    (or none), each case at an address of its own (its own service worker and storage)."""

    js = Page.js
    cells = Page.cells
    dialog_open = Page.dialog_open
    wait_for_game = Page.wait_for_game

    def setUp(self):
        # The page's new games take the seed; the browser speaks French or English.
        self.seeded = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {
            "source": f"crypto.getRandomValues = (a) => {{ a[0] = {SEED}; return a; }};"})
        self.agent = browser.execute_script("return navigator.userAgent")

    def tearDown(self):
        browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                {"identifier": self.seeded["identifier"]})
        browser.execute_cdp_cmd("Network.setUserAgentOverride",
                                {"userAgent": self.agent, "acceptLanguage": "en-US,en"})
        browser.get("about:blank")
        browser.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def site(self, meanings):
        """A server of the built site with `meanings` as its SIGNIFOJ.TXT (None: none)."""
        folder = tempfile.mkdtemp(prefix="literfal-web-signifoj-", dir=downloads)
        for name in os.listdir(SITE):
            if name != "SIGNIFOJ.TXT":
                os.symlink(os.path.join(SITE, name), os.path.join(folder, name))
        if meanings is not None:
            literfal_test.write_file(os.path.join(folder, "SIGNIFOJ.TXT"), meanings)
        server = Server(folder)
        self.addCleanup(server.stop)
        return server

    def open_site(self, server, languages, phone=False):
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 360 if phone else 1280, "height": 640 if phone else 800,
            "deviceScaleFactor": 3 if phone else 1, "mobile": phone})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                {"enabled": phone, "maxTouchPoints": 5})
        browser.execute_cdp_cmd("Network.setUserAgentOverride",
                                {"userAgent": self.agent, "acceptLanguage": languages})
        browser.get(server.address)
        self.wait_for_game()

    def drop_until(self, done, what):
        body = browser.find_element(By.TAG_NAME, "body")
        return wait_until(lambda: done() or body.send_keys(" "), what, timeout=600)

    def listed(self):
        """How many entries the found-words list shows (rows with dark pixels drawn; an
        empty list is left unpainted, to the style sheet's white)."""
        return self.js("""
            const c = document.getElementById('listo'), g = c.getContext('2d');
            const row = c.height * 20 / 104;
            let n = 0;
            for (let i = 0; i < 4; i++) {
              const p = g.getImageData(0, Math.round(i * row), c.width, Math.round(row)).data;
              for (let k = 0; k < p.length; k += 4) if (p[k] < 128 && p[k + 3] > 128) { n++; break; }
            }
            return n;""")

    def click_at(self, x, y, touch=False):
        if touch:
            for kind in ("touchStart", "touchEnd"):
                browser.execute_cdp_cmd("Input.dispatchTouchEvent", {
                    "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})
            return
        for kind in ("mousePressed", "mouseReleased"):
            browser.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def tap_entry(self, row, touch=False):
        """A click (or a tap of a finger) on entry `row` of the found-words list."""
        left, top, height = self.js("const b = document.getElementById('listo')"
                                    ".getBoundingClientRect(); return [b.left, b.top, b.height]")
        self.click_at(left + 12, top + (row + 0.5) * 20 * height / 104, touch)

    def box(self):
        """What the box shows: word, parts, gloss and its language, note; None when closed."""
        return self.js("""
            const box = document.getElementById('signifo');
            if (!box || !box.open) return null;
            const gloss = document.getElementById('signifo-gloso');
            const text = (id) => document.getElementById(id).textContent;
            return [text('signifo-vorto'), text('signifo-partoj'),
                    gloss.hidden ? '' : gloss.textContent, gloss.hidden ? '' : gloss.lang,
                    text('signifo-noto')];""")

    def shows(self, expected):
        return wait_until(lambda: self.box() == expected and self.box(), f"the box showing {expected}")

    def test_found_words_explained_in_the_browsers_language_or_the_one_chosen(self):
        native = subprocess.run([WEB_DRIVER, VORTOJ, str(SEED), "td" * 300],
                                check=True, capture_output=True, text=True, encoding="latin-1").stdout
        found = []
        for line in native.splitlines():
            last = line[82:].split(" ", 7)[7].split("|")[-1].split(" ")[0]
            if last and (not found or found[-1] != last):
                found.append(last)
        self.assertEqual(found, SEED_WORDS, "the seed's game changed: choose another seed")
        self.open_site(self.site(meanings_file()), "fr-FR,fr")
        # During play: a click on the first word found, then a click beside the box closes it.
        self.drop_until(lambda: self.listed() >= 1, "a word found")
        self.tap_entry(0)
        self.shows(["lia", "li·a", "son, sa", "fr", ""])
        self.click_at(2, 2)
        wait_until(lambda: self.box() is None, "the box closed")
        # At the game's end the message offers every word of the game, the last shown first.
        self.drop_until(lambda: self.dialog_open("mesagho"), "game over")
        self.assertEqual(browser.find_element(By.ID, "mesagho-teksto").text, "La ludo estas finita")
        browser.find_element(By.ID, "mesagho-vortoj").click()
        self.shows(["ino", "ino", "ino (fr)", "fr", ""])
        buttons = browser.find_elements(By.CSS_SELECTOR, "#signifo-vortoj button")
        self.assertEqual([b.text for b in buttons], ["lia", "nee", "ago", "eĥo", "ino"])
        for index, expected in (
                (3, ["eĥo", "eĥ·o", "écho", "fr", ""]),
                (1, ["nee", "ne·e", "no, not at all", "en",
                     "Mankas signifo en la franca; jen ĝi en la angla."]),
                (2, ["ago", "ag·o", "", "", NO_GLOSS])):
            with self.subTest(word=expected[0]):
                buttons[index].click()
                self.shows(expected)
        # English chosen in the box holds for the other words and is kept for the next visit.
        buttons[3].click()
        Select(browser.find_element(By.ID, "signifo-lingvo")).select_by_value("en")
        self.shows(["eĥo", "eĥ·o", "echo", "en", ""])
        self.assertEqual(self.js("return localStorage.getItem('literfal-lingvo')"), "en")
        browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
        wait_until(lambda: self.box() is None, "the box closed by Escape")
        # After the game, the list still opens the box: its last entry is the game's last word.
        self.tap_entry(3)
        self.shows(["ino", "ino", "ino (en)", "en", ""])

    def test_the_game_plays_without_the_meanings_or_with_a_damaged_file_and_the_box_says_so(self):
        # On a phone: a finger's tap on the list.
        for case, meanings in (("missing (404)", None), ("cut short", meanings_file()[:100000])):
            with self.subTest(file=case):
                self.open_site(self.site(meanings), "en-US,en", phone=True)
                self.drop_until(lambda: self.listed() >= 1, "a word found")
                self.tap_entry(0, touch=True)
                self.shows(["lia", "", "", "", NO_MEANINGS])
                browser.find_element(By.TAG_NAME, "body").send_keys(Keys.ESCAPE)
                wait_until(lambda: self.box() is None, "the box closed by Escape")
                # The keys play again: Left takes a letter out of the start column.
                body = browser.find_element(By.TAG_NAME, "body")
                wait_until(lambda: any(self.cells()[r * 9 + 3] == "L" for r in range(9))
                           or body.send_keys(Keys.ARROW_LEFT), "a letter moved left")
                self.assertTrue(self.js("return document.getElementById('eraro').hidden"))

    def test_meanings_shown_offline_after_the_first_visit(self):
        server = self.site(meanings_file())
        self.open_site(server, "en-US,en")
        wait_until(lambda: self.js("return navigator.serviceWorker.controller !== null")
                   or (browser.refresh() or False), "the service worker in control")
        # The meanings kept, as the page asks for them once the worker has the site.
        wait_until(lambda: browser.execute_async_script(
            "caches.match('SIGNIFOJ.TXT').then((r) => arguments[0](!!r))"), "the meanings kept")
        server.stop()
        browser.refresh()
        self.wait_for_game()
        self.drop_until(lambda: self.listed() >= 1, "a word found")
        self.tap_entry(0)
        self.shows(["lia", "li·a", "her", "en", ""])


if __name__ == "__main__":
    unittest.main()
