#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whole-process figures of the program as a clerk meets it.

  bench/startup.py BUILD_DIR [--pairs N] [--skip-window]
  bench/startup.py BUILD_DIR --against BASE_DIR [--pairs N]

1. The PDF export of a full record against the start and exit of an empty Qt
   program, and against Qt started with "Arial"'s face found as the program
   finds it (bench_qt_face), each run alternately in pairs: the ratio of the
   medians and the peak resident memory of each.
2. The export of records with more and more children and work places: time,
   peak memory and the size of the PDF, to show how it grows.
3. The main window under Xvfb: the time until its first window is mapped,
   against a QWidget program that shows one label.

With --against, only the program of BUILD_DIR against that of BASE_DIR (a
build folder, or any folder with cli/blankir and cli/libblankir-ui.so), in
alternating pairs: the export, `--print` to the private cupsd when there is
one, and the window's first map under Xvfb. For a change to how the program
is linked or loaded.
"""
import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv, env=None, cpu=None):
    """Runs argv to its end; returns (seconds, peak RSS in MiB). Appends its
    CPU seconds (user + system) to `cpu` when given."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if proc.returncode != 0:
        sys.exit(f"{argv[0]} failed ({proc.returncode}): {err}")
    if cpu is not None:
        cpu.append(usage.ru_utime + usage.ru_stime)
    return elapsed, usage.ru_maxrss / 1024.0


def record_file(path, children, work_places):
    """A record with every field filled, written as the program writes it.

    Written line by line: a child's peak memory, as the kernel counts it,
    starts from what its parent held when it was started, so this script must
    never hold a large record itself."""
    head = ["Иванова", "Петрова", "Сидорова Мария", "Анна", "Сергеевна", "3", "1", "Нет", "12.04.1975",
            "г. Москва", "141070, г. Королёв, ул. Ленина", "д. 5, корп. 2, кв. 17, тел. 511-22-33", "46 03",
            "123456", "15.05.2003", "ОВД г. Королёва Московской обл.", "51", "7654321", "01.02.2010",
            "УФМС 50001"]

    def lines():
        yield from head
        yield str(children)
        for i in range(children):
            yield f"0{i % 9 + 1}.03.2001 г. Москва"
            yield f"Иванов Пётр Иванович {i + 1}"
        yield str(work_places)
        for i in range(work_places):
            yield f"01.09.{1995 + i % 20}"
            yield f"31.08.{1998 + i % 20}"
            yield f"Инженер-конструктор {i + 1} категории, ОАО «РКК Энергия»"
            yield f"г. Королёв, ул. Ленина, д. {i}"

    with open(path, "wb") as f:
        for line in lines():
            f.write((line + "\r\n").encode("cp1251"))


def export_argv(build, record, pdf):
    return [os.path.join(build, "cli", "blankir"), "--export-pdf", pdf, "--date", "2024-03-05", record]


def headless_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


def pairs(build, work, count, yardstick="bench_qt_startup", name="an empty Qt start", target=1.4, peak=22):
    record = os.path.join(work, "full.vkt")
    pdf = os.path.join(work, "full.pdf")
    record_file(record, 3, 3)
    empty = [os.path.join(build, "bench", yardstick)]
    env = headless_env()
    run(export_argv(build, record, pdf), env)  # warm the caches
    run(empty, env)
    export_times, empty_times, export_rss, empty_rss = [], [], [], []
    export_cpu, empty_cpu = [], []
    for _ in range(count):
        t, m = run(export_argv(build, record, pdf), env, export_cpu)
        export_times.append(t)
        export_rss.append(m)
        t, m = run(empty, env, empty_cpu)
        empty_times.append(t)
        empty_rss.append(m)
    export_median = statistics.median(export_times)
    empty_median = statistics.median(empty_times)
    print(f"## Export of a full record against {name} ({count} pairs, {yardstick})")
    print(f"export:      median {export_median * 1000:7.1f} ms, peak RSS {max(export_rss):5.1f} MiB")
    print(f"yardstick:   median {empty_median * 1000:7.1f} ms, peak RSS {max(empty_rss):5.1f} MiB")
    ratio = export_median / empty_median
    print(f"ratio of medians: {ratio:.2f}   (target at most {target:.2f}: {verdict(ratio <= target)})")
    cpu_ratio = statistics.median(export_cpu) / statistics.median(empty_cpu)
    print(f"CPU time (user + system), medians: export {statistics.median(export_cpu) * 1000:.1f} ms, "
          f"yardstick {statistics.median(empty_cpu) * 1000:.1f} ms, ratio {cpu_ratio:.2f}")
    print(f"export peak RSS {max(export_rss):.1f} MiB = {max(export_rss) * MIB_TO_MB:.1f} MB   "
          f"(target at most {peak} MB: {verdict(max(export_rss) * MIB_TO_MB <= peak)})")
    print()


MIB_TO_MB = 1.048576


def verdict(met):
    return "met" if met else "NOT met"


def scaling(build, work):
    print("## Export time against the number of entries (children + work places, each)")
    print("| entries each | median ms | peak RSS MiB | PDF KiB |")
    print("|---:|---:|---:|---:|")
    env = headless_env()
    figures = {}
    for entries in (0, 20, 1000, 10000, 100000):
        record = os.path.join(work, f"r{entries}.vkt")
        pdf = os.path.join(work, f"r{entries}.pdf")
        record_file(record, entries, entries)
        runs = [run(export_argv(build, record, pdf), env) for _ in range(3 if entries >= 100000 else 5)]
        median = statistics.median(t for t, _ in runs)
        rss = max(m for _, m in runs)
        figures[entries] = (median, rss, os.path.getsize(pdf))
        print(f"| {entries} | {median * 1000:.0f} | {rss:.1f} | {os.path.getsize(pdf) / 1024:.0f} |")
    print()
    t, rss, size = figures[10000]
    print(f"10,000 entries each: {t * 1000:.0f} ms (target at most 300: {verdict(t <= 0.3)}), "
          f"{rss * MIB_TO_MB:.1f} MB (target at most 30: {verdict(rss * MIB_TO_MB <= 30)}), "
          f"PDF {(size - figures[20][2]) / 1024:+.1f} KiB against 20 + 20 entries")
    # Linear or better: the cost of each further entry does not grow.
    per_entry = [(figures[b][0] - figures[a][0]) / (b - a) for a, b in ((20, 1000), (1000, 10000), (10000, 100000))]
    print("ms per further entry: " + ", ".join(f"{p * 1000:.4f}" for p in per_entry)
          + " (20 to 1000, to 10,000, to 100,000)")
    print()


def time_to_map(argv, display, env):
    """Seconds from the start of argv until it maps its first top-level window."""
    from Xlib import X, display as xdisplay
    d = xdisplay.Display(display)
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            if proc.poll() is not None:
                sys.exit(f"{argv[0]} ended before it showed a window")
            while d.pending_events():
                event = d.next_event()
                if event.type == X.MapNotify:
                    return time.perf_counter() - start
            time.sleep(0.0005)
    finally:
        proc.kill()
        proc.wait()
        d.close()


def wait_for_display(display):
    from Xlib import display as xdisplay
    for _ in range(100):
        try:
            xdisplay.Display(display).close()
            return
        except Exception:
            time.sleep(0.1)
    sys.exit(f"Xvfb did not start on {display}")


@contextlib.contextmanager
def private_xvfb():
    """A private Xvfb for the window figures: (display, environment), or None
    where Xvfb is missing."""
    if not shutil.which("Xvfb"):
        print("(Xvfb missing: window figures skipped)")
        yield None
        return
    display = ":97"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for_display(display)
        yield display, dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
    finally:
        xvfb.kill()
        xvfb.wait()


def window(build, count):
    with private_xvfb() as x:
        if x is None:
            return
        display, env = x
        program = [os.path.join(build, "cli", "blankir")]
        label = [os.path.join(build, "bench", "bench_label_window")]
        time_to_map(program, display, env)
        time_to_map(label, display, env)
        ours, theirs = [], []
        for _ in range(count):
            ours.append(time_to_map(program, display, env))
            theirs.append(time_to_map(label, display, env))
        a, b = statistics.median(ours), statistics.median(theirs)
        print(f"## First window mapped under Xvfb ({count} pairs)")
        print(f"main window:   median {a * 1000:7.1f} ms")
        print(f"one QLabel:    median {b * 1000:7.1f} ms")
        print(f"ratio of medians: {a / b:.2f}   (target at most 1.20: {verdict(a / b <= 1.2)})")


def print_pairs(build, work, count, queue):
    """`--print` to `queue` of the private cupsd scripts/bench started (the
    program exits once CUPS has both jobs), against the export of the same
    record, run alternately in pairs."""
    record = os.path.join(work, "full.vkt")
    pdf = os.path.join(work, "full.pdf")
    record_file(record, 3, 3)
    printing = [os.path.join(build, "cli", "blankir"), "--print", queue, "--date", "2024-03-05", record]
    env = headless_env()
    run(printing, env)  # warm the caches
    run(export_argv(build, record, pdf), env)
    print_times, export_times, print_rss, print_cpu, export_cpu = [], [], [], [], []
    for _ in range(count):
        t, m = run(printing, env, print_cpu)
        print_times.append(t)
        print_rss.append(m)
        t, _ = run(export_argv(build, record, pdf), env, export_cpu)
        export_times.append(t)
    p, e = statistics.median(print_times), statistics.median(export_times)
    print(f"## --print of a full record to a private cupsd against the export ({count} pairs)")
    print(f"--print:     median {p * 1000:7.1f} ms, peak RSS {max(print_rss):5.1f} MiB, "
          f"CPU {statistics.median(print_cpu) * 1000:.1f} ms")
    print(f"export:      median {e * 1000:7.1f} ms, CPU {statistics.median(export_cpu) * 1000:.1f} ms")
    print(f"ratio of medians: {p / e:.2f}")
    print()


def two_builds(base, build, work, count):
    record = os.path.join(work, "full.vkt")
    pdf = os.path.join(work, "full.pdf")
    record_file(record, 3, 3)
    env = headless_env()
    blankir = {name: os.path.join(folder, "cli", "blankir") for name, folder in (("base", base), ("new", build))}

    def compare(title, measure):
        for name in ("base", "new"):
            measure(name)  # warm the caches
        times = {"base": [], "new": []}
        for i in range(count):
            for name in (("base", "new") if i % 2 == 0 else ("new", "base")):
                times[name].append(measure(name))
        b, n = statistics.median(times["base"]), statistics.median(times["new"])
        print(f"## {title} ({count} pairs)")
        print(f"base: median {b * 1000:7.1f} ms; new: median {n * 1000:7.1f} ms; new over base {n / b:.3f}")
        print()

    compare("Export of a full record",
            lambda name: run([blankir[name], "--export-pdf", pdf, "--date", "2024-03-05", record], env)[0])
    queue = os.environ.get("BLANKIR_BENCH_QUEUE")
    if queue:
        compare(f"--print of a full record to the private cupsd",
                lambda name: run([blankir[name], "--print", queue, "--date", "2024-03-05", record], env)[0])
    else:
        print("(no private cupsd: the --print figures skipped; scripts/bench starts one as root)")
        print()
    with private_xvfb() as x:
        if x is not None:
            display, xenv = x
            compare("First window mapped under Xvfb", lambda name: time_to_map([blankir[name]], display, xenv))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--pairs", type=int, default=30)
    parser.add_argument("--skip-window", action="store_true")
    parser.add_argument("--against", metavar="BASE_DIR")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        if args.against:
            two_builds(args.against, args.build, work, args.pairs)
            return
        pairs(args.build, work, args.pairs)
        pairs(args.build, work, args.pairs, "bench_qt_face", "Qt started with \"Arial\"'s face found", 1.25, 23)
        if os.environ.get("BLANKIR_BENCH_QUEUE"):
            print_pairs(args.build, work, args.pairs, os.environ["BLANKIR_BENCH_QUEUE"])
        else:
            print("(no private cupsd: the --print figures skipped; scripts/bench starts one as root)")
            print()
        scaling(args.build, work)
        if not args.skip_window:
            window(args.build, args.pairs)


if __name__ == "__main__":
    main()
