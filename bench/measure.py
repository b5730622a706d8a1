#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Whole-program figures for bench/run-all.sh, and the Markdown table of all figures.

    measure.py BUILD_DIR DATA_DIR BENCH_JSON RESULTS_MD [OUT_MD]

writes RESULTS_MD with its section of figures (between the markers BEGIN and END below)
made anew to OUT_MD (RESULTS_MD itself when not given); the rest of the file, written
by hand, stays as it is. A file without the markers gets the section at its end.

- lflinux start-up to the menu and exit: started in an 80x25 pseudo-terminal in a folder
  with the word list, "4" sent once the menu is drawn; wall time to the menu and to the
  end, the median of several runs;
- peak memory (maximum resident set) of both programs, from /usr/bin/time -v;
- CPU time (user + system) of lflinux and of literfal over 20 s of a game without keys:
  lflinux gets "1" at the menu, literfal (Qt offscreen platform; its music waits for the
  Play button, so none is rendered) starts its first game by itself;
- perf stat (task-clock, context switches, page faults) of the lflinux start-up and of
  each 20-s game, when perf works on this machine.
"""
import json
import os
import platform
import re
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import pexpect

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from results_section import with_section  # noqa: E402

GAME_SECONDS = 20
STARTUP_RUNS = 15


def folder_with_data(data_dir, music=False):
    folder = tempfile.mkdtemp(prefix="literfal-bench-")
    shutil.copy(os.path.join(data_dir, "VORTOJ.BIN"), folder)
    if music:
        shutil.copy(os.path.join(data_dir, "muziko.mid"), folder)
    return folder


def perf_works():
    try:
        return subprocess.run(["perf", "stat", "-e", "task-clock", "true"], capture_output=True,
                              timeout=20).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def time_v(path):
    """The fields of a /usr/bin/time -v report."""
    fields = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    return fields


def perf_csv(path):
    """perf stat -x, output: {event: value}."""
    values = {}
    with open(path) as f:
        for line in f:
            parts = line.strip().split(",")
            if len(parts) >= 3 and parts[0] and not line.startswith("#"):
                try:
                    values[parts[2]] = float(parts[0])
                except ValueError:
                    pass
    return values


def wrapped(argv, folder, tool):
    """argv under /usr/bin/time -v or under perf stat (never both: time would then report
    perf's own memory), and the file that gets the report."""
    report = os.path.join(os.path.dirname(folder), os.path.basename(folder) + "." + tool)
    if tool == "time":
        return ["/usr/bin/time", "-v", "-o", report] + argv, report
    return ["perf", "stat", "-x,", "-o", report, "-e", "task-clock,context-switches,page-faults",
            "--"] + argv, report


def read_report(tool, path):
    try:
        return time_v(path) if tool == "time" else perf_csv(path)
    finally:
        os.remove(path)


def spawn_lflinux(program, folder, argv=None):
    env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
    argv = argv or [shlex.quote(program)]  # a lone command is split by pexpect as by a shell
    child = pexpect.spawn(argv[0], argv[1:], cwd=folder, env=env, dimensions=(25, 80), timeout=60,
                          encoding="latin-1")
    child.delaybeforesend = None  # pexpect waits 50 ms before each send by default
    return child


def lflinux_startup(program, data_dir):
    folder = folder_with_data(data_dir)
    to_menu, to_end = [], []
    try:
        for _ in range(STARTUP_RUNS):
            start = time.perf_counter()
            child = spawn_lflinux(program, folder)
            child.expect(r"\| 4\. Fino")
            menu = time.perf_counter()
            child.send("4")
            child.expect(pexpect.EOF)
            end = time.perf_counter()
            child.close()
            assert child.exitstatus == 0, child.exitstatus
            to_menu.append(menu - start)
            to_end.append(end - start)
    finally:
        shutil.rmtree(folder)
    return statistics.median(to_menu), statistics.median(to_end)


def lflinux_run(program, data_dir, tool, at_menu=lambda child: None):
    """lflinux under `tool` in a folder with the data: at its menu `at_menu(child)` runs,
    then "4" ends the program. Returns the tool's report and what `at_menu` returned."""
    folder = folder_with_data(data_dir)
    try:
        argv, report = wrapped([program], folder, tool)
        child = spawn_lflinux(program, folder, argv)
        child.expect(r"\| 4\. Fino")
        result = at_menu(child)
        child.send("4")
        child.expect(pexpect.EOF)
        child.close()
        return read_report(tool, report), result
    finally:
        shutil.rmtree(folder)


def lflinux_startup_report(program, data_dir, tool):
    return lflinux_run(program, data_dir, tool)[0]


def play_without_keys(child):
    """20 s of a game without keys, then Escape. Returns the bytes written to the terminal
    during the game."""
    child.send("1")
    # Keep reading, so that the program never waits for a full terminal.
    written = 0
    deadline = time.monotonic() + GAME_SECONDS
    while time.monotonic() < deadline:
        try:
            written += len(child.read_nonblocking(65536, timeout=0.2))
        except pexpect.TIMEOUT:
            pass
    child.send("\x1b")
    time.sleep(0.5)
    return written


def lflinux_game(program, data_dir, tool):
    """A game without keys. Returns the report and the bytes written during the game."""
    return lflinux_run(program, data_dir, tool, play_without_keys)


def literfal_game(program, data_dir, tool):
    """literfal offscreen for 20 s (its first game starts by itself), then SIGTERM to the
    program; time and perf still report on it."""
    folder = folder_with_data(data_dir, music=True)
    home = tempfile.mkdtemp(prefix="literfal-bench-home-")
    try:
        argv, report = wrapped([program], folder, tool)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=home)
        process = subprocess.Popen(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(GAME_SECONDS)
        with open("/proc/%d/task/%d/children" % (process.pid, process.pid)) as f:
            os.kill(int(f.read().split()[0]), signal.SIGTERM)
        process.wait(timeout=30)
        return read_report(tool, report)
    finally:
        shutil.rmtree(folder)
        shutil.rmtree(home)


def cpu_seconds(report):
    return float(report["User time (seconds)"]) + float(report["System time (seconds)"])


WHAT = {
    "BM_CIUJVORTOJ_FullBoardNoWord": "one CIUJVORTOJ call on a full board that holds no word",
    "BM_CIUJVORTOJ_OneWord": "one CIUJVORTOJ call on a full board from which one word goes",
    "BM_CIUJVORTOJ_Cascade": "one CIUJVORTOJ call on a full board whose words cascade",
    "BM_EKZISTAS_Hits": "EKZISTAS of every word of VORTOJ.BIN",
    "BM_EKZISTAS_Misses": "EKZISTAS of as many keys not in the list (a word with a letter added or changed)",
    "BM_UnorderedSet_Hits": "the same hits in a std::unordered_set<std::string> of the same words",
    "BM_UnorderedSet_Misses": "the same misses in that set",
    "BM_EKZISTAS_vs_UnorderedSet": "all hits and misses through both, side by side in one run",
    "BM_INITVORT": "loading VORTOJ.BIN, console program",
    "BM_LoadSignifoj": "loading SIGNIFOJ.TXT, the meanings of the words",
    "BM_Klarigu": "the meaning of every word of VORTOJ.BIN in French (English where French has none)",
    "BM_LoadVortaroFenestra": "loading VORTOJ.BIN, windowed program",
    "BM_LoadPlejKonzola": "loading LITERFAL.REZ, console program",
    "BM_LoadPlejFenestra": "loading LITERFAL.REZ, windowed program",
    "BM_SavePlej": "saving LITERFAL.REZ (new file, fsync, rename, fsync of the folder): the disk decides",
}


def duration(ns):
    if ns < 10_000:
        return "%.0f ns" % ns
    if ns < 10_000_000:
        return "%.1f µs" % (ns / 1e3)
    return "%.1f ms" % (ns / 1e6)


def benchmark_rows(bench_json):
    """(name, CPU time per iteration, notes) of each benchmark's median."""
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}
    with open(bench_json) as f:
        data = json.load(f)
    rows = []
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b.get("run_name", b["name"])
        notes = [WHAT[name]] if name in WHAT else []
        if "words" in b:
            words = round(b["words"])
            notes.append("%d word%s removed in the call" % (words, "" if words == 1 else "s"))
        if "items_per_second" in b:
            notes.append("%.0f ns per lookup (%.1f million lookups/s)" % (
                1e9 / b["items_per_second"], b["items_per_second"] / 1e6))
        if "ratio" in b:
            notes.append("EKZISTAS %.0f ns, unordered_set %.0f ns per lookup: **ratio %.2f**" % (
                b["EKZISTAS_ns"], b["unordered_set_ns"], b["ratio"]))
        rows.append((name, duration(b["cpu_time"] * scale[b.get("time_unit", "ns")]), "; ".join(notes)))
    return rows


def markdown_table(heading, columns, rows):
    """A section of RESULTS.md: its heading and a table of the rows."""
    lines = ["## " + heading, "", "| " + " | ".join(columns) + " |",
             "|" + "---|" * len(columns)]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return lines


def main():
    build, data_dir, bench_json, results = sys.argv[1:5]
    out = sys.argv[5] if len(sys.argv) > 5 else results
    lflinux = os.path.join(build, "console", "lflinux")
    literfal = os.path.join(build, "windowed", "literfal")
    perf = perf_works()
    load = " ".join("%.2f" % x for x in os.getloadavg())

    def perf_figure(counters):
        return "%.1f ms task-clock, %d context switches, %d page faults" % (
            counters.get("task-clock", 0), counters.get("context-switches", 0),
            counters.get("page-faults", 0))

    def cpu_figure(report):
        cpu = cpu_seconds(report)
        if cpu == 0:
            return "under 0.01 s, the resolution of time (see perf stat below)"
        return "%.2f s (%.2f %% of one core)" % (cpu, 100 * cpu / GAME_SECONDS)

    figures = []  # (what, figure, how)
    menu, end = lflinux_startup(lflinux, data_dir)
    figures.append(("lflinux: start-up to the menu", "%.1f ms" % (menu * 1000),
                    "wall time in an 80x25 pseudo-terminal (pexpect), median of %d runs" % STARTUP_RUNS))
    figures.append(("lflinux: start-up, menu, \"4\", exit", "%.1f ms" % (end * 1000), "the same runs"))
    report = lflinux_startup_report(lflinux, data_dir, "time")
    figures.append(("lflinux: peak memory, start-up and exit",
                    "%s KiB" % report["Maximum resident set size (kbytes)"], "/usr/bin/time -v"))
    if perf:
        figures.append(("lflinux: start-up and exit", perf_figure(
            lflinux_startup_report(lflinux, data_dir, "perf")), "perf stat"))
    report, written = lflinux_game(lflinux, data_dir, "time")
    figures.append(("lflinux: CPU time over %d s of a game without keys" % GAME_SECONDS,
                    cpu_figure(report), "/usr/bin/time -v, user + system, start-up and exit included"))
    figures.append(("lflinux: peak memory during that game",
                    "%s KiB" % report["Maximum resident set size (kbytes)"], "/usr/bin/time -v"))
    figures.append(("lflinux: bytes written to the terminal in that game",
                    "%d (%.0f per second)" % (written, written / GAME_SECONDS), "read from the pseudo-terminal"))
    if perf:
        counters, _ = lflinux_game(lflinux, data_dir, "perf")
        figures.append(("lflinux: CPU time over %d s of a game without keys, perf" % GAME_SECONDS,
                        perf_figure(counters), "perf stat, a second run"))
    if os.path.exists(literfal):
        report = literfal_game(literfal, data_dir, "time")
        how = "QT_QPA_PLATFORM=offscreen; the music not started (it waits for Play)"
        figures.append(("literfal: CPU time over %d s of a game without keys" % GAME_SECONDS,
                        cpu_figure(report), "/usr/bin/time -v, user + system, start-up included; " + how))
        figures.append(("literfal: peak memory", "%s KiB" % report["Maximum resident set size (kbytes)"],
                        "/usr/bin/time -v, the same run"))
        if perf:
            figures.append(("literfal: CPU time over %d s of a game without keys, perf" % GAME_SECONDS,
                            perf_figure(literfal_game(literfal, data_dir, "perf")), "perf stat, a second run"))
    else:
        figures.append(("literfal", "not measured", "the windowed program was not built"))

    rows = benchmark_rows(bench_json)
    cpu = platform.processor() or ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = re.search(r"model name\s*:\s*(.*)", f.read()).group(1)
    except (OSError, AttributeError):
        pass
    lines = [
        "Made by `bench/run-all.sh` (Release build in `build-bench`) on %s." % time.strftime("%Y-%m-%d"),
        "Machine: %d cores (%s), %s; load average (1, 5, 15 min) before the whole-program runs:"
        " %s.%s" % (os.cpu_count(), cpu, platform.platform(terse=True), load,
                    " Other work shared the machine, so CPU times are steadier than wall times."
                    if os.getloadavg()[0] > 0.5 * os.cpu_count() else ""),
        "",
    ]
    lines += markdown_table("Benchmarks (Google Benchmark, CPU time per iteration, median of 3 repetitions)",
                            ("Benchmark", "CPU time", "Notes"),
                            [("`%s`" % name, value, notes) for name, value, notes in rows])
    lines.append("")
    lines += markdown_table("Whole programs", ("What", "Figure", "How"), figures)
    section = "\n".join(lines)
    print(section)
    with open(results) as f:
        text = f.read()
    with open(out, "w") as f:
        f.write(with_section(text, BEGIN, END, section))


BEGIN = "<!-- figures of bench/run-all.sh: everything up to the end marker is made anew -->"
END = "<!-- end of the figures of bench/run-all.sh -->"


if __name__ == "__main__":
    main()
