#!/usr/bin/env python3
"""literfal beside a bare Qt 6 program, in one run on one Xvfb server.

    measure_windowed.py LITERFAL DATA_DIR RESULTS_MD [--seconds N] [--starts N]

Builds the bare program itself (a window with a 500 ms timer that does nothing), then
measures both:
  - start-up: from the start of the process to its window mapped on the X server (the
    MapNotify that xev sees on the root window), --starts rounds, each starting every program
    once, one right after the other, in an order turned round from one round to the next. On a
    machine shared with other work a round's programs meet about the same load: the ratio is
    the median of the rounds' own ratios, beside the medians of the times;
  - a game without keys: CPU time and wakeups (voluntary context switches of all threads)
    per second over --seconds, beside the bare program idling for as long;
  - silent music: the same game after a click on Play (checked: the green triangle of the
    Play button turns grey), on a machine without a sound output.
Prints the figures and their ratios, and writes them to RESULTS_MD between its own markers.
Needs Xvfb, xev (x11-utils), xdotool, ImageMagick's import, g++ and Qt 6's development files.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import literfal_test  # noqa: E402
from results_section import write_section  # noqa: E402

BEGIN = "<!-- measure_windowed: begin -->"
END = "<!-- measure_windowed: end -->"
TITLE = "L I T E R F A L"
PLAY_GREEN = (0, 160, 0)  # the Play button's triangle
WAIT = 60  # seconds: an upper bound for anything to appear on a loaded machine, never a figure

BARE_SOURCE = r"""
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("bare");
  window.resize(544, 460);
  // "text": a line of text, so that the fonts are set up before the window shows, as in any
  // program that shows text.
  if (argc > 1) new QLabel("Saluton!", &window);
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [] {});
  timer.start(500);
  window.show();
  return app.exec();
}
"""


def build_bare(work):
    source = os.path.join(work, "bare.cpp")
    with open(source, "w") as f:
        f.write(BARE_SOURCE)
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Widgets"], check=True,
                           capture_output=True, text=True).stdout.split()
    program = os.path.join(work, "bare")
    subprocess.run(["g++", "-std=c++20", "-O2", "-fPIC", source, "-o", program] + flags,
                   check=True)
    return program


def start_xvfb(work):
    display_file = os.path.join(work, "display")
    with open(display_file, "w") as out:
        # -noreset: the server is not rebuilt each time the last program of a run has gone,
        # while the next one connects.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(out.fileno()), "-screen", "0",
                                 "800x600x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(out.fileno(),), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def display():
        with open(display_file) as f:
            number = f.read().strip()
        return number and subprocess.run(["xdpyinfo", "-display", ":" + number],
                                         capture_output=True).returncode == 0 and ":" + number

    try:
        return xvfb, literfal_test.wait_until(display, "Xvfb to start", WAIT)
    except AssertionError:
        xvfb.kill()
        xvfb.wait()
        raise


class Program:
    """One run of a program in the game folder, with the time its window was mapped."""

    def __init__(self, argv, folder, env):
        # xev reports every window mapped on the screen; the programs map one window each.
        self.xev = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"],
                                    stdout=subprocess.PIPE, text=True, env=env)
        time.sleep(0.3)  # xev -root says nothing until an event comes: give it time to listen
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.shown = None
        for line in self.xev.stdout:
            if line.startswith("MapNotify"):
                self.shown = time.monotonic() - self.started
                break
        self.xev.kill()
        self.xev.wait()
        if self.shown is None:
            self.stop()
            sys.exit(f"{argv[0]}: no window was mapped (is the X server still there?)")

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def measure_starts(runs, rounds, folder, env):
    """Milliseconds from start to window mapped, a list per program, one entry per round."""
    starts = {name: [] for name in runs}
    order = list(runs)
    for _ in range(rounds):
        for name in order:
            run = Program(runs[name], folder, env)
            starts[name].append(run.shown * 1000)
            run.stop()
        order.reverse()  # no program always comes first, right after the previous round's last
    return starts


def usage(pid):
    """CPU nanoseconds and voluntary context switches of all threads of a process."""
    cpu = switches = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                cpu += int(f.read().split()[0])
            with open(f"/proc/{pid}/task/{task}/status") as f:
                switches += int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", f.read(),
                                          re.M).group(1))
        except (FileNotFoundError, ProcessLookupError):
            pass  # a thread that ended meanwhile
    return cpu, switches


def measure_idle(programs, seconds):
    """CPU per cent of one core and wakeups per second of each program, over the same time."""
    before = [usage(p.process.pid) for p in programs]
    time.sleep(seconds)
    after = [usage(p.process.pid) for p in programs]
    return [((a[0] - b[0]) / 1e9 / seconds * 100, (a[1] - b[1]) / seconds)
            for b, a in zip(before, after)]


def screenshot(window, work, env):
    path = os.path.join(work, "shot.ppm")
    subprocess.run(["import", "-window", window, "-depth", "8", "ppm:" + path], check=True,
                   env=env)
    with open(path, "rb") as f:
        data = f.read()
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
    width, height = int(header.group(1)), int(header.group(2))
    pixels = data[header.end():]
    return width, height, pixels


def play_button(window, work, env):
    """The centre of the Play button's green triangle in the window, or None."""
    width, height, pixels = screenshot(window, work, env)
    green = bytes(PLAY_GREEN)
    points = [(i // 3 % width, i // 3 // width) for i in range(0, len(pixels), 3)
              if pixels[i:i + 3] == green]
    if not points:
        return None
    return (sum(x for x, _ in points) // len(points), sum(y for _, y in points) // len(points))


def click_play(env, work):
    window = subprocess.run(["xdotool", "search", "--name", f"^{TITLE}$"], check=True,
                            capture_output=True, text=True, env=env).stdout.split()[0]
    # Play is offered once the music engine is ready.
    spot = literfal_test.wait_until(lambda: play_button(window, work, env), "the Play button",
                                    WAIT)
    subprocess.run(["xdotool", "mousemove", "--window", window, str(spot[0]), str(spot[1]),
                    "click", "1"], check=True, env=env)
    literfal_test.wait_until(lambda: play_button(window, work, env) is None,
                             "Play to start the music (its triangle grey)", WAIT)


def game_folder(work, data):
    folder = os.path.join(work, "game")
    os.makedirs(folder, exist_ok=True)
    for name in ("VORTOJ.BIN", "muziko.mid"):
        shutil.copy(os.path.join(data, name), folder)
    return folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("literfal")
    parser.add_argument("data")
    parser.add_argument("results")
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--starts", type=int, default=31)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="literfal-windowed-")
    xvfb = None
    try:
        bare = build_bare(work)
        folder = game_folder(work, args.data)
        xvfb, display = start_xvfb(work)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        literfal = os.path.abspath(args.literfal)

        starts = measure_starts({"bare": [bare], "text": [bare, "text"], "literfal": [literfal]},
                                args.starts, folder, env)
        start_bare = statistics.median(starts["bare"])
        start_text = statistics.median(starts["text"])
        start_game = statistics.median(starts["literfal"])
        ratio_text = statistics.median(g / t for g, t in zip(starts["literfal"], starts["text"]))
        ratio_bare = statistics.median(g / b for g, b in zip(starts["literfal"], starts["bare"]))

        bare_run = Program([bare], folder, env)
        game_run = Program([literfal], folder, env)
        time.sleep(1.5)  # past start-up: the first letters fall
        (bare_cpu, bare_wakeups), (game_cpu, game_wakeups) = measure_idle(
            [bare_run, game_run], args.seconds)
        game_run.stop()

        music_run = Program([literfal], folder, env)
        time.sleep(1.0)
        click_play(env, work)
        (music_cpu, _), = measure_idle([music_run], args.seconds)
        music_run.stop()
        bare_run.stop()
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    s = f"{args.seconds:g} s"
    lines = [
        "## literfal beside a bare Qt 6 program",
        "",
        f"Made by `bench/measure_windowed.py` on {time.strftime('%Y-%m-%d')}, in one run on one "
        "Xvfb server (no window manager, no sound output). The bare program is a Qt 6 window "
        "with a 500 ms timer that does nothing, built by the script; for the start-up it runs "
        "also with a line of text (a label), which sets up the fonts before the window shows "
        "as any program that shows text must.",
        "",
        "| What | literfal | bare Qt | Ratio | Goal |",
        "|---|---|---|---|---|",
        f"| start-up to the window mapped ({args.starts} rounds), beside the bare program "
        f"with a line of text | {start_game:.0f} ms | {start_text:.0f} ms | "
        f"{ratio_text:.2f} | at most 1.3 |",
        f"| the same, beside the bare window without text (no fonts set up) | "
        f"{start_game:.0f} ms | {start_bare:.0f} ms | {ratio_bare:.2f} | |",
        f"| wakeups per second in a game without keys ({s}) | {game_wakeups:.2f} | "
        f"{bare_wakeups:.2f} | {game_wakeups / bare_wakeups:.2f} | at most 1.5 |",
        f"| CPU in a game without keys ({s}) | {game_cpu:.3f} % | {bare_cpu:.3f} % | "
        f"{game_cpu / bare_cpu:.2f} | |",
        f"| CPU in a game with silent music playing ({s}), against the game alone | "
        f"{music_cpu:.3f} % | {game_cpu:.3f} % (game alone) | {music_cpu / game_cpu:.2f} | "
        "at most 3 |",
        "",
        "Start-up times are the medians over the rounds; their ratios are the medians of each "
        "round's own ratio, the programs of a round started one right after the other. "
        "Wakeups are the voluntary context switches of all the program's threads; CPU is their "
        "time on a core (/proc schedstat), in per cent of one core.",
    ]
    print("\n".join(lines))
    write_section(args.results, BEGIN, END, "\n".join(lines))


if __name__ == "__main__":
    main()
