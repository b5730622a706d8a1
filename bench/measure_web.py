#!/usr/bin/env python3
"""The web page beside bare pages, in one run of one browser (Debian's Chromium, headless).

    measure_web.py SITE WEB_BENCH_WASM NATIVE_BENCH DATA_DIR RESULTS_MD
                   [--rounds N] [--seconds N] [--lighthouse DIR]

SITE is the built site (build-web/site), served by scripts/serve-web on 127.0.0.1 with gzip.
The bare pages are written by the script into a folder of their own, served the same way by
a second scripts/serve-web. Measures:
  - transfer before the first frame: on each first visit of the navigation rounds (nothing
    cached, no service worker), the gzip-encoded bodies of every response that started
    before the page's mark of its first frame ("literfal-unua-bildo"), read from the
    browser's Resource Timing; the music must not be fetched before Play, and is checked to
    be fetched once Play is pressed;
  - navigation to the first frame, beside a bare page that draws one rectangle on a canvas
    from an inline script and marks it the same way: --rounds rounds, each loading both once
    on a first visit and once again with what the first left (cache, service worker), in an
    order turned round from one round to the next; medians, and the medians of each
    round's own ratio;
  - on the same first visits, from the start of each page's document: its first paint (for
    the game the empty well in its final place, beside the bare page's rectangle), its main
    thread's tasks over 50 ms in its first 3 s, and its layout shift;
  - the word search in the browser beside the native program on the same boards: the same
    C++ file built as a WebAssembly module (WEB_BENCH_WASM, made as the site's module is)
    and natively (NATIVE_BENCH), alternating, --rounds rounds;
  - CPU during play beside a bare page running a 500 ms timer that does nothing, both shown
    at once in two windows: the main thread's task and script time (DevTools Protocol
    Performance.getMetrics) over --seconds, a fresh game each of --rounds rounds;
  - timers while hidden: with setTimeout and setInterval counted by a script that the
    DevTools Protocol adds to the pages (the site is not changed), the page is hidden by
    minimising its window for a few seconds; the bare timer page likewise, to show that the
    count sees a timer;
  - the meanings of the found words: on a first visit, when the page asks for SIGNIFOJ.TXT
    beside its first frame (after it, through the service worker once that has kept the
    site), none of their files before the frame; the file and the module raw and gzip; the
    reading of the file into their module; a look-up as the page makes it (the word's
    letter codes copied in, the answer read out and split) and the export alone, each
    averaged over 10,000 calls on words spread over the list, --rounds rounds;
  - with --lighthouse DIR: Lighthouse (installed from npm into DIR when it is not there)
    with the same Chromium, categories performance, accessibility and best practices.
Prints the figures and writes them to RESULTS_MD between its own markers. Needs chromium,
chromium-driver and python3-selenium; Lighthouse needs Node.js and npm.
"""

import argparse
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import literfal_test  # noqa: E402
from results_section import write_section  # noqa: E402

BEGIN = "<!-- measure_web: begin -->"
END = "<!-- measure_web: end -->"
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
SERVE = os.path.join(ROOT, "scripts", "serve-web")
MARK = "literfal-unua-bildo"
WAIT = 120  # seconds: an upper bound for anything to happen on a loaded machine, never a figure
CHROMIUM_FLAGS = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update",
                  "--disable-sync"] + (["--no-sandbox"] if os.geteuid() == 0 else [])
LIGHTHOUSE = "lighthouse@12"
CATEGORIES = ("performance", "accessibility", "best-practices")

BARE_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>bare</title>
<meta name="viewport" content="width=device-width, initial-scale=1"></head>
<body>
<canvas id="c" width="288" height="405"></canvas>
<script>
const g = document.getElementById("c").getContext("2d");
g.fillStyle = "#ffff00";
g.fillRect(0, 0, 288, 405);
performance.mark("%s");
</script>
</body>
</html>
""" % MARK

TIMER_PAGE = """<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>timer</title></head>
<body>
<p>bare</p>
<script>setInterval(() => {}, 500);</script>
</body>
</html>
"""

EMPTY_PAGE = """<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>search</title></head><body></body></html>
"""

# Counts the page's timers: those pending (set, not yet run or cleared; an interval until it
# is cleared), those set and those run while the page is hidden. The count at hiding is taken
# in a task of its own, after every listener of the visibilitychange event has run.
COUNT_TIMERS = """
(() => {
  const real = { setTimeout, clearTimeout, setInterval, clearInterval };
  const pending = new Set();
  const log = { hidings: 0, pendingAtHiding: 0, setWhileHidden: 0, runWhileHidden: 0,
                hiddenMs: 0, hiddenSince: null };
  window.__literfalTimers = log;
  const hidden = () => document.visibilityState === "hidden";
  const wrap = (fn, once, id) => function () {
    if (once) pending.delete(id.value);
    if (hidden()) log.runWhileHidden += 1;
    if (typeof fn === "function") return fn.apply(this, arguments);
  };
  window.setTimeout = function (fn, delay, ...rest) {
    const id = {};
    id.value = real.setTimeout.call(window, wrap(fn, true, id), delay, ...rest);
    pending.add(id.value);
    if (hidden()) log.setWhileHidden += 1;
    return id.value;
  };
  window.setInterval = function (fn, delay, ...rest) {
    const id = {};
    id.value = real.setInterval.call(window, wrap(fn, false, id), delay, ...rest);
    pending.add(id.value);
    if (hidden()) log.setWhileHidden += 1;
    return id.value;
  };
  window.clearTimeout = (id) => { pending.delete(id); real.clearTimeout.call(window, id); };
  window.clearInterval = (id) => { pending.delete(id); real.clearInterval.call(window, id); };
  document.addEventListener("visibilitychange", () => {
    if (hidden()) {
      log.hidings += 1;
      log.hiddenSince = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => { log.pendingAtHiding += pending.size; };
      channel.port2.postMessage(0);
    } else if (log.hiddenSince !== null) {
      log.hiddenMs += performance.now() - log.hiddenSince;
      log.hiddenSince = null;
    }
  });
})();
"""

# The bench module with the word list, kept by the page for the rounds.
LOAD_SEARCH = """
const done = arguments[arguments.length - 1];
(async () => {
  const [module, words] = await Promise.all([
    WebAssembly.instantiateStreaming(fetch("literfal_web_bench.wasm"), {}),
    fetch("VORTOJ.BIN").then((r) => r.arrayBuffer()),
  ]);
  const f = module.instance.exports;
  f._initialize();
  const address = f.buffer(words.byteLength);  // may grow the memory: its buffer after
  new Uint8Array(f.memory.buffer, address, words.byteLength).set(new Uint8Array(words));
  if (f.prepare() !== 1) throw new Error("the word list was refused");
  window.bench = f;
  done(f.boards());
})().catch((error) => done(String(error)));
"""

# One round: each set searched `repeats` times over after a pass to warm up, as the native
# program does; [words, nanoseconds] for each.
RUN_SEARCH = """
const repeats = arguments[0];
return repeats.map((n, set) => {
  bench.search(set, 1);
  const start = performance.now();
  const words = bench.search(set, n);
  return [words, (performance.now() - start) * 1e6];
});
"""

# The meanings' module and file as the page has them, the file read into the module, then
# look-ups timed in rounds: the page's call, and the export alone on a key put there once.
MEANINGS = """
const [count, rounds, done] = arguments;
(async () => {
  const { Signifoj } = await import("./signifoj.js");
  const { fetchBytes, instantiate, recordsOf } = await import("./kerno.js");
  const [instance, bytes, list] = await Promise.all([
    instantiate("signifoj.wasm"), fetchBytes("SIGNIFOJ.TXT"),
    fetchBytes("VORTOJ.TXT").then(recordsOf)]);
  const signifoj = new Signifoj(instance);
  let start = performance.now();
  signifoj.read(bytes);
  const read = performance.now() - start;
  const words = [];
  for (let i = 0; i < list.length; i += 8) {
    words.push(String.fromCharCode(...list.subarray(i + 1, i + 1 + list[i])));
  }
  const sample = Array.from({ length: count }, (_, i) => words[(i * 7919) % words.length]);
  const page = [];
  const bare = [];
  let glossed = 0;
  for (let r = 0; r < rounds; r += 1) {
    glossed = 0;
    start = performance.now();
    for (const word of sample) if (signifoj.explain(word, "fr")?.gloso) glossed += 1;
    page.push(((performance.now() - start) * 1000) / count);
    const size = signifoj.put(new TextEncoder().encode(sample[0] + "\\tfr"));
    start = performance.now();
    for (let i = 0; i < count; i += 1) signifoj.f.explain(size);
    bare.push(((performance.now() - start) * 1000) / count);
  }
  done({ read, page, bare, glossed, memory: instance.exports.memory.buffer.byteLength });
})().catch((error) => done(String(error)));
"""
LOOKUPS = 10000

SETS = ("1,000 boards of games played with random keys",
        "1,000 boards of columns packed to random heights",
        "1,000 full boards")
REPEATS = (100, 10, 3)  # about 50 ms a set natively on this machine


class Server:
    """scripts/serve-web for one folder, until stop()."""

    def __init__(self, folder):
        self.process = subprocess.Popen([sys.executable, SERVE, "--folder", folder],
                                        stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address.startswith("http://127.0.0.1:"):
            self.stop()
            sys.exit(f"scripts/serve-web did not start for {folder}")

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=WAIT)
        self.process.stdout.close()


def start_browser():
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    browser = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    browser.set_script_timeout(WAIT)
    return browser


def wait_until(predicate, what, timeout=WAIT):
    return literfal_test.wait_until(predicate, what, timeout)


def first_frame(browser):
    """Milliseconds from the start of the navigation to the page's mark of its first frame."""
    return wait_until(lambda: browser.execute_script(
        f"const m = performance.getEntriesByName('{MARK}'); return m.length ? m[0].startTime : 0"),
        "the first frame")


def forget(browser, address):
    """A first visit again: no cache, no service worker, nothing stored for the site."""
    browser.get("about:blank")
    browser.execute_cdp_cmd("Network.clearBrowserCache", {})
    browser.execute_cdp_cmd("Storage.clearDataForOrigin",
                            {"origin": address.rstrip("/"), "storageTypes": "all"})


def bare_folder(work, bench_wasm, data):
    folder = os.path.join(work, "bare")
    os.makedirs(folder)
    for name, text in (("index.html", BARE_PAGE), ("timer.html", TIMER_PAGE),
                       ("search.html", EMPTY_PAGE)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    shutil.copy(bench_wasm, os.path.join(folder, "literfal_web_bench.wasm"))
    shutil.copy(os.path.join(data, "VORTOJ.BIN"), folder)
    return folder


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), mtime=0))


def measure_meanings(browser, site, folder, rounds):
    """On a first visit: when the page asked for the meanings and had them (ms from the
    start of the navigation) beside its first frame; then the module's figures (MEANINGS).
    None when the site has no meanings."""
    if not os.path.exists(os.path.join(folder, "SIGNIFOJ.TXT")):
        return None
    forget(browser, site)
    browser.get(site)
    frame = first_frame(browser)
    fetched = wait_until(lambda: browser.execute_script(
        "const e = performance.getEntriesByType('resource')"
        ".filter((e) => e.name.endsWith('/SIGNIFOJ.TXT') && e.responseEnd > 0);"
        "return e.length ? [e[0].startTime, e[0].responseEnd] : null"), "the meanings fetched")
    figures = browser.execute_async_script(MEANINGS, LOOKUPS, rounds)
    if not isinstance(figures, dict):
        sys.exit(f"the meanings did not load: {figures}")
    sizes = {name: (os.path.getsize(os.path.join(folder, name)),
                    gzip_size(os.path.join(folder, name)))
             for name in ("SIGNIFOJ.TXT", "signifoj.wasm", "signifoj.js", "signifoj.css")}
    return dict(figures, frame=frame, asked=fetched[0], had=fetched[1], sizes=sizes)


def music_fetched(browser, site):
    """On a first visit: whether the music was fetched in the page's first seconds, before
    Play, and whether it was once Play is pressed."""
    forget(browser, site)
    browser.get(site)
    first_frame(browser)
    time.sleep(2)  # past the first frame the page settles
    music = ("return performance.getEntriesByType('resource')"
             ".some((e) => e.name.endsWith('/muziko.ogg'))")
    before_play = browser.execute_script(music)
    browser.find_element(By.ID, "ludu").click()
    after_play = bool(wait_until(lambda: browser.execute_script(music), "the music after Play"))
    browser.find_element(By.ID, "pauzu").click()
    return before_play, after_play


# The responses that started before the first frame: the file's name, its body as it came
# (gzip-encoded where the server compressed it), its size on the wire with the headers, and
# when it had come in.
BEFORE_FRAME = """
const mark = performance.getEntriesByName(arguments[0])[0].startTime;
return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
  .filter((e) => e.startTime < mark)
  .map((e) => ({ name: new URL(e.name).pathname.split('/').pop() || 'index.html',
                 encoded: e.encodedBodySize, transfer: e.transferSize, end: e.responseEnd }));
"""


# What a page does in its first moments, recorded from the start of its document: its
# main thread's long tasks (over 50 ms) and its layout shifts.
WATCH_START = """
window.__literfalStart = { tasks: [], shift: 0 };
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) window.__literfalStart.tasks.push([e.startTime, e.duration]);
}).observe({ type: "longtask", buffered: true });
new PerformanceObserver((list) => {
  for (const e of list.getEntries()) if (!e.hadRecentInput) window.__literfalStart.shift += e.value;
}).observe({ type: "layout-shift", buffered: true });
"""
START = 3000  # ms from the start of the navigation: the page's start, for its long tasks

# Once the page's start is over: its first paint, its long tasks that began in its start
# ([start, duration] each) and its layout shift.
STARTED = """
const [span, done] = arguments;
const paint = () => performance.getEntriesByName("first-paint")[0];
const look = () => {
  if (performance.now() < span || !paint()) return setTimeout(look, 50);
  const watched = window.__literfalStart;
  done({ paint: paint().startTime, shift: watched.shift,
         tasks: watched.tasks.filter(([start]) => start < span) });
};
look();
"""


def measure_navigation(browser, pages, rounds):
    """Milliseconds to the first frame on a first visit and coming back, a list per page and
    visit, one entry a round; the responses before it on each first visit; and each first
    visit's start (STARTED)."""
    times = {(name, visit): [] for name in pages for visit in ("first", "again")}
    responses = {name: [] for name in pages}
    starts = {name: [] for name in pages}
    order = list(pages)
    watch = browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": WATCH_START})
    for _ in range(rounds):
        for name in order:
            forget(browser, pages[name])
            browser.get(pages[name])
            times[(name, "first")].append(first_frame(browser))
            responses[name].append(browser.execute_script(BEFORE_FRAME, MARK))
            starts[name].append(browser.execute_async_script(STARTED, START))
            # Again, as a player coming back: what the first visit left is there (the game's
            # service worker has taken the site by then).
            browser.get("about:blank")
            browser.get(pages[name])
            times[(name, "again")].append(first_frame(browser))
        order.reverse()
    browser.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                            {"identifier": watch["identifier"]})
    return times, responses, starts


def measure_search(browser, bare, native, data, rounds):
    """Nanoseconds a board for each set, browser and native, one entry per round each."""
    browser.get(bare + "search.html")
    loaded = browser.execute_async_script(LOAD_SEARCH)
    if not isinstance(loaded, int):
        sys.exit(f"the bench module did not load: {loaded}")
    web = [[] for _ in SETS]
    own = [[] for _ in SETS]
    words = [None] * len(SETS)

    def in_browser():
        for s, (count, ns) in enumerate(browser.execute_script(RUN_SEARCH, list(REPEATS))):
            web[s].append(ns / REPEATS[s] / loaded)
            check(s, count)

    def natively():
        out = subprocess.run([native, os.path.join(data, "VORTOJ.BIN")] +
                             [str(n) for n in REPEATS], check=True, capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            s, count, ns = line.split()
            own[int(s)].append(float(ns) / REPEATS[int(s)] / loaded)
            check(int(s), int(count))

    def check(s, count):
        if words[s] is None:
            words[s] = count
        elif words[s] != count:
            sys.exit(f"set {s}: {count} words removed against {words[s]}: not the same work")

    runs = [in_browser, natively]
    for _ in range(rounds):
        for run in runs:
            run()
        runs.reverse()
    return web, own, [w / REPEATS[s] / loaded for s, w in enumerate(words)]


def metrics(browser):
    got = browser.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in got}


def visible(browser):
    return browser.execute_script("return document.visibilityState") == "visible"


def measure_cpu(browser, site, timer_page, rounds, seconds):
    """Per round: the main thread's task and script seconds a second of each page, over the
    same wall time, both pages shown at once in two windows. The game page is left open."""
    forget(browser, site)
    game = browser.current_window_handle
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_TIMERS})
    browser.get(site)
    first_frame(browser)
    browser.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})
    browser.switch_to.new_window("window")
    timer = browser.current_window_handle
    browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_TIMERS})
    browser.get(timer_page)
    browser.execute_cdp_cmd("Performance.enable", {"timeDomain": "timeTicks"})
    figures = []
    for _ in range(rounds):
        browser.switch_to.window(game)
        # A fresh game, so that no round meets the game-over message (a game without keys
        # lasts longer than a round).
        browser.execute_script(
            "document.querySelector('#menueroj [data-komando=\"nova\"]').click()")
        time.sleep(1)
        pages = {game: None, timer: None}
        for handle in pages:
            browser.switch_to.window(handle)
            if not visible(browser):
                sys.exit("a page of the CPU figure is not shown")
            pages[handle] = metrics(browser)
        time.sleep(seconds)
        for handle in reversed(list(pages)):
            browser.switch_to.window(handle)
            after = metrics(browser)
            before = pages[handle]
            wall = after["Timestamp"] - before["Timestamp"]
            pages[handle] = {k: (after[k] - before[k]) / wall
                             for k in ("TaskDuration", "ScriptDuration")}
            if handle == game and browser.execute_script(
                    "return document.getElementById('mesagho').open"):
                sys.exit("the game ended during a round of the CPU figure")
        figures.append((pages[game], pages[timer]))
    return figures, game, timer


def hidden_timers(browser, handle, seconds):
    """The counts of the page in window `handle` over `seconds` with its window minimised."""
    browser.switch_to.window(handle)
    rect = browser.get_window_rect()
    browser.minimize_window()
    time.sleep(seconds)
    browser.set_window_rect(**rect)
    log = wait_until(lambda: browser.execute_script(
        "const l = window.__literfalTimers; return l.hiddenSince === null ? l : null"),
        "the page shown again")
    if log["hidings"] != 1 or log["hiddenMs"] < seconds * 1000 * 0.8:
        sys.exit(f"the page was not hidden as meant: {log}")
    return log


def lighthouse(folder, address, work):
    """Lighthouse's reports, its default mobile run and its desktop one: the scores (0-100)
    by category, the weighted audits below 0.9, some timings and its warnings; or, when it
    could not run, what it said."""
    program = os.path.join(folder, "node_modules", ".bin", "lighthouse")
    if not os.path.exists(program):
        if shutil.which("npm") is None:
            return None, "npm is not installed (scripts/install-deps bench)"
        os.makedirs(folder, exist_ok=True)
        installed = subprocess.run(["npm", "install", "--prefix", folder, "--no-audit", "--no-fund",
                                    "--loglevel=error", LIGHTHOUSE], capture_output=True, text=True)
        if installed.returncode != 0:
            said = installed.stderr or installed.stdout
            return None, f"npm install {LIGHTHOUSE}: {said[-800:]}"
    reports = []
    for form, extra in (("mobile", []), ("desktop", ["--preset=desktop"])):
        path = os.path.join(work, f"lighthouse-{form}.json")
        ran = subprocess.run(
            [program, address, "--only-categories=" + ",".join(CATEGORIES), "--output=json",
             "--output-path=" + path, "--quiet", "--chrome-flags=" + " ".join(CHROMIUM_FLAGS)]
            + extra, capture_output=True, text=True, timeout=10 * WAIT,
            env=dict(os.environ, CHROME_PATH="/usr/bin/chromium"))
        if ran.returncode != 0 or not os.path.exists(path):
            return None, "lighthouse: " + (ran.stderr or ran.stdout)[-800:]
        with open(path) as f:
            result = json.load(f)
        scores = {c: round(result["categories"][c]["score"] * 100) for c in CATEGORIES
                  if result["categories"][c]["score"] is not None}
        failed = []
        for c in CATEGORIES:
            for ref in result["categories"][c]["auditRefs"]:
                audit = result["audits"][ref["id"]]
                if ref["weight"] > 0 and audit["score"] is not None and audit["score"] < 0.9:
                    failed.append(f"{audit['title']} {audit.get('displayValue') or audit['score']}")
        timings = {k: result["audits"][k].get("displayValue") for k in
                   ("first-contentful-paint", "largest-contentful-paint", "total-blocking-time",
                    "cumulative-layout-shift") if k in result["audits"]}
        reports.append({"form": form, "scores": scores, "failed": failed, "timings": timings,
                        "version": result.get("lighthouseVersion"),
                        "index": result.get("environment", {}).get("benchmarkIndex"),
                        "warnings": [w.split(".")[0] for w in result.get("runWarnings", [])]})
    return reports, None


def wrapped(line, width=100):
    """A paragraph or list item of the report in lines of at most `width` characters (table
    rows stay whole), so that the file reads well and no line is too long for a source
    package's checks."""
    if line.startswith("|") or len(line) <= width:
        return line
    indent = "  " if line.startswith("- ") else ""
    return textwrap.fill(line, width, subsequent_indent=indent, break_long_words=False,
                         break_on_hyphens=False)


def median_ratio(a, b):
    return statistics.median(x / y for x, y in zip(a, b))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("site")
    parser.add_argument("bench_wasm")
    parser.add_argument("native_bench")
    parser.add_argument("data")
    parser.add_argument("results")
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--hidden", type=float, default=5, help="seconds hidden")
    parser.add_argument("--lighthouse", metavar="DIR",
                        help="run Lighthouse, installed from npm into DIR if need be")
    args = parser.parse_args()

    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    work = tempfile.mkdtemp(prefix="literfal-web-bench-")
    servers = []
    browser = None
    try:
        servers.append(Server(os.path.abspath(args.site)))
        servers.append(Server(bare_folder(work, args.bench_wasm, args.data)))
        site, bare = servers[0].address, servers[1].address
        browser = start_browser()
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1280, "height": 800, "deviceScaleFactor": 1, "mobile": False})

        music = music_fetched(browser, site)
        navigation, responses, starts = measure_navigation(
            browser, {"bare": bare, "game": site}, args.rounds)
        meanings = measure_meanings(browser, site, os.path.abspath(args.site), args.rounds)
        web, own, words = measure_search(browser, bare, os.path.abspath(args.native_bench),
                                         args.data, args.rounds)
        cpu, game, timer = measure_cpu(browser, site, bare + "timer.html", args.rounds,
                                       args.seconds)
        hidden_game = hidden_timers(browser, game, args.hidden)
        hidden_timer = hidden_timers(browser, timer, args.hidden)
        browser.quit()
        browser = None
        if args.lighthouse:
            report, failure = lighthouse(os.path.abspath(args.lighthouse), site, work)
        else:
            report, failure = None, "not run (bench/run-all.sh runs it)"
    finally:
        if browser is not None:
            browser.quit()
        for server in servers:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)

    def nav(name, visit):
        return statistics.median(navigation[(name, visit)])

    paint = {name: [v["paint"] for v in visits] for name, visits in starts.items()}
    longest = {name: [max([d for _, d in v["tasks"]], default=0) for v in visits]
               for name, visits in starts.items()}
    many = {name: [len(v["tasks"]) for v in visits] for name, visits in starts.items()}
    shift = {name: [v["shift"] for v in visits] for name, visits in starts.items()}

    n = args.rounds
    def before_frame(name, what, only=lambda _: True):
        """The median over the first visits of a sum over the responses before the frame."""
        return statistics.median(sum(r[what] for r in visit if only(r["name"]))
                                 for visit in responses[name])

    def icon(name):
        return name.startswith("ikono")

    kb = before_frame("game", "encoded") / 1000
    kb_icons = before_frame("game", "encoded", icon) / 1000
    kb_wire = before_frame("game", "transfer") / 1000
    seen = {}
    for visit in responses["game"]:
        for r in visit:
            seen.setdefault(r["name"], []).append(r["encoded"])
    files = ", ".join(f"{name} {statistics.median(sizes) / 1000:.1f}" +
                      (f" (in {len(sizes)} of {n})" if len(sizes) < n else "")
                      for name, sizes in sorted(seen.items()))
    last_in = {name: statistics.median(max(r["end"] for r in visit) for visit in responses[name])
               for name in responses}
    task = [g["TaskDuration"] / t["TaskDuration"] for g, t in cpu]
    script = [g["ScriptDuration"] / t["ScriptDuration"] for g, t in cpu]
    gtask = statistics.median(g["TaskDuration"] for g, _ in cpu) * 100
    ttask = statistics.median(t["TaskDuration"] for _, t in cpu) * 100
    gscript = statistics.median(g["ScriptDuration"] for g, _ in cpu) * 100
    tscript = statistics.median(t["ScriptDuration"] for _, t in cpu) * 100
    game_timers = (hidden_game["pendingAtHiding"] + hidden_game["setWhileHidden"])
    timer_timers = (hidden_timer["pendingAtHiding"] + hidden_timer["setWhileHidden"])
    s = f"{args.seconds:g} s"
    lines = [
        "## The web page beside bare pages",
        "",
        f"Made by `bench/measure_web.py` on {time.strftime('%Y-%m-%d')}, in one run of one "
        "headless Chromium (" + browser_version() + "), the site (`build-web/site`) and the "
        "bare pages each served by `scripts/serve-web` on 127.0.0.1 with gzip. The machine's "
        f"{os.cpu_count()} cores are shared with other work: every figure is a median over "
        "rounds, and every "
        "ratio the median of each round's own ratio, the two sides measured one right after "
        "the other or at once, in an order turned round from one round to the next. Load "
        f"average (1, 5, 15 min) before the run: {load}.",
        "",
        "| What | Web page | Reference | Ratio | Goal |",
        "|---|---|---|---|---|",
        f"| transfer before the first frame, first visit ({n} rounds): gzip-encoded bodies | "
        f"{kb:.1f} KB | | | at most 80 KB |",
        f"| of which the icons (the tab's and the manifest's, fetched by the browser beside "
        f"the page, before or after the first frame) | {kb_icons:.1f} KB | | | |",
        f"| the same transfer on the wire, with the headers | {kb_wire:.1f} KB | | | |",
        f"| the music fetched before Play / once Play is pressed | "
        f"{'yes' if music[0] else 'no'} / {'yes' if music[1] else 'no'} | | | no / yes |",
        f"| navigation to the first paint, first visit ({n} rounds): the page in its final "
        f"arrangement, the empty well shown; beside a bare page's, which draws one canvas "
        f"rectangle | {statistics.median(paint['game']):.0f} ms | "
        f"{statistics.median(paint['bare']):.0f} ms | "
        f"{median_ratio(paint['game'], paint['bare']):.2f} | at most 1.5 |",
        f"| navigation to the first frame, first visit: the game playable (the rules and the "
        f"words loaded, the game's first drawing), beside the bare page's rectangle drawn | "
        f"{nav('game', 'first'):.0f} ms | {nav('bare', 'first'):.0f} ms | "
        f"{median_ratio(navigation[('game', 'first')], navigation[('bare', 'first')]):.2f} | "
        "at most 2 |",
        f"| main-thread tasks over 50 ms in the first {START / 1000:g} s of a first visit: "
        f"the longest (median over the visits; the longest of all) | "
        f"{statistics.median(longest['game']):.0f} ms ({max(longest['game']):.0f} ms) | "
        f"{statistics.median(longest['bare']):.0f} ms ({max(longest['bare']):.0f} ms) | | none |",
        f"| the same: how many (median over the visits; most) | "
        f"{statistics.median(many['game']):g} ({max(many['game'])}) | "
        f"{statistics.median(many['bare']):g} ({max(many['bare'])}) | | 0 |",
        f"| layout shift of a first visit's start (largest over the visits) | "
        f"{max(shift['game']):.3f} | {max(shift['bare']):.3f} | | 0 |",
        f"| of the first visit's time: until the last response before the first frame is in "
        f"| {last_in['game']:.0f} ms | {last_in['bare']:.0f} ms | | |",
        f"| navigation to the first frame, coming back (cache and service worker) | "
        f"{nav('game', 'again'):.0f} ms | "
        f"{nav('bare', 'again'):.0f} ms | "
        f"{median_ratio(navigation[('game', 'again')], navigation[('bare', 'again')]):.2f} | |",
    ]
    for i, name in enumerate(SETS):
        lines.append(
            f"| word search in the browser beside the native program ({n} rounds): {name}, "
            f"{words[i]:.2f} words a board | {statistics.median(web[i]) / 1000:.2f} µs a board | "
            f"{statistics.median(own[i]) / 1000:.2f} µs a board | "
            f"{median_ratio(web[i], own[i]):.2f} | {'at most 1.3' if i == 0 else ''} |")
    meaning_files = ("signifoj.js", "signifoj.css", "signifoj.wasm", "SIGNIFOJ.TXT")
    early = sorted({r["name"] for visit in responses["game"] for r in visit
                    if r["name"] in meaning_files})
    lines.append(
        f"| the meanings' files ({', '.join(meaning_files)}) before the first frame, first "
        f"visits | {', '.join(early) or 'none'} | | | none |")
    if meanings is None:
        lines.append("| the meanings of the found words | not measured: the site has no "
                     "SIGNIFOJ.TXT | | | |")
    else:
        kb = {name: (raw / 1000, packed / 1000) for name, (raw, packed)
              in meanings["sizes"].items()}
        lines += [
            f"| the meanings on a first visit: SIGNIFOJ.TXT asked for / in, through the service "
            f"worker once it has kept the site, beside the first frame | "
            f"{meanings['asked']:.0f} ms / {meanings['had']:.0f} ms | {meanings['frame']:.0f} ms "
            "(the first frame) | | after the first frame |",
            f"| SIGNIFOJ.TXT raw / gzip | {kb['SIGNIFOJ.TXT'][0]:,.0f} KB / "
            f"{kb['SIGNIFOJ.TXT'][1]:,.0f} KB | | | |",
            f"| the meanings' part of the page, gzip: signifoj.wasm / signifoj.js / signifoj.css | "
            f"{kb['signifoj.wasm'][1]:.1f} / {kb['signifoj.js'][1]:.1f} / "
            f"{kb['signifoj.css'][1]:.1f} KB | | | |",
            f"| the file read into the meanings' module | {meanings['read']:.0f} ms, the module's "
            f"memory then {meanings['memory'] / 1e6:.1f} MB | | | |",
            f"| a word's meaning looked up in the browser as the page does it ({LOOKUPS:,} calls "
            f"on words spread over the list, {n} rounds; {meanings['glossed']:,} of them "
            f"glossed in French or English) | {statistics.median(meanings['page']):.2f} µs | | | "
            "at most 10 µs |",
            f"| the same, the module's export alone (one word) | "
            f"{statistics.median(meanings['bare']):.2f} µs | | | |",
        ]
    lines += [
        f"| CPU during play ({n} rounds of {s}): the main thread's tasks, beside a bare page "
        f"with a 500 ms timer | {gtask:.3f} % | {ttask:.3f} % | {statistics.median(task):.2f} | "
        "at most 1.5 |",
        f"| the same, script alone | {gscript:.3f} % | {tscript:.3f} % | "
        f"{statistics.median(script):.2f} | |",
        f"| timers pending or set while hidden ({args.hidden:g} s with its window minimised) | "
        f"{game_timers} | {timer_timers} (the bare timer page) | | 0 |",
        f"| timer callbacks run while hidden | {hidden_game['runWhileHidden']} | "
        f"{hidden_timer['runWhileHidden']} (the bare timer page) | | 0 |",
        "",
        f"Files before the first frame (KB as they came, gzip-encoded but the icons; medians "
        f"over the first visits): {files}.",
        "",
        "The transfer counts every response that started before the page marked its first "
        "frame, from the browser's Resource Timing, on each first visit of the navigation "
        "rounds (cache, storage and service worker cleared through the DevTools Protocol). "
        "Navigation is the time of that mark from the start of the navigation; the bare page "
        "marks its rectangle the same way, "
        "from an inline script. The first paint is each page's Paint Timing entry "
        "`first-paint`; the long tasks and the layout shift are what a Long Tasks and a Layout "
        "Instability observer, added by the DevTools Protocol at the start of the document, "
        "saw of the first visits. The word search runs the same C++ file "
        "(`bench/search_bench.cpp`) on the same boards in both: in the browser as a WebAssembly "
        "module built as the site's (clang, `-Os`), timed with `performance.now()`, and as "
        "`literfal_search_bench` (Release, `-O2`), timed with the steady clock; each side "
        "warms up with one pass, and both remove the same words. CPU is the DevTools "
        "Protocol's `Performance.getMetrics` (TaskDuration, ScriptDuration) of each page "
        "over the same wall time, in per cent of one core, the two pages shown at once in two "
        "windows, a fresh game without keys each round. The timers are counted by a script the "
        "DevTools Protocol adds to the pages (`setTimeout`, `setInterval`): pending when the "
        "page is hidden (after its own handlers have run), and set or run while hidden. The "
        "meanings are timed in the game's page with its own files: the module and "
        "`SIGNIFOJ.TXT` fetched again, the file read into the module once, then each round "
        f"{LOOKUPS:,} look-ups timed with `performance.now()`, those of the page's call "
        "(`Signifoj.explain` in `signifoj.js`, asking for French) on words spread over the "
        "whole list, those of the export alone on one word put into the module once.",
        "",
    ]
    if report is None:
        lines.append(f"Lighthouse: {failure.strip()}")
    else:
        lines += [f"Lighthouse {report[0]['version']} (`{LIGHTHOUSE}` from npm, with the system "
                  "Chromium headless) against the served site; goal at least 95 each:", ""]
        for r in report:
            scores = ", ".join(f"{c} **{r['scores'].get(c, '?')}**" for c in CATEGORIES)
            how = ("its default mobile emulation (simulated slow 4G, CPU slowed 4 times)"
                   if r["form"] == "mobile" else "its desktop preset")
            lines.append(
                f"- {how}: {scores}; " +
                ", ".join(f"{k.replace('-', ' ')} {v}" for k, v in r["timings"].items()) +
                (". Weighted audits below 0.9: " + "; ".join(r["failed"]) if r["failed"] else
                 ". No weighted audit below 0.9") +
                f". Its CPU benchmark index of this machine: {r['index']:.0f}" +
                ("; it warned: " + "; ".join(r["warnings"]) if r["warnings"] else "") + ".")
    print("\n".join(lines))
    write_section(args.results, BEGIN, END, "\n".join(wrapped(line) for line in lines))


def browser_version():
    try:
        out = subprocess.run(["/usr/bin/chromium", "--version"], capture_output=True, text=True,
                             timeout=30).stdout
        return " ".join(out.split()[:2]) or "Chromium"
    except (OSError, subprocess.TimeoutExpired):
        return "Chromium"


if __name__ == "__main__":
    main()
