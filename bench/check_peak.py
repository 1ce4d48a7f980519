#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Peak memory of `blankir --check` on a record of N children and N work
places (200,000 unless given) that draws a note on every entry, against the
export of the same record: run alternately, RUNS times each (3 unless
given), medians of each process's peak resident memory (wait4's ru_maxrss).

    bench/check_peak.py BUILD_DIR [N] [RUNS]

The record is written line by line, so that this script's own size does not
count in its children's peaks.
"""
import os
import statistics
import subprocess
import sys
import tempfile


def write_record(path, entries):
    with open(path, "w", encoding="cp1251", newline="") as out:
        def line(text):
            out.write(text + "\r\n")

        for text in ["Иванов", "", "", "Иван", "Иванович"]:
            line(text)
        line("2")  # marital status
        line("0")  # sex
        for text in ["Нет", "01.01.1970", "Москва", "Москва, ул. Ленина", "д. 1, кв. 1",
                     "4500", "123456", "01.01.2015", "ОВД", "", "", "", ""]:
            line(text)
        line(str(entries))
        for k in range(entries):
            # Born long ago: each child draws a note (older than 14).
            line("01.01.2000 Москва")
            line("Иванов Сын %d" % k)
        line(str(entries))
        for k in range(entries):
            # Left before starting: each place draws a note.
            line("01.01.2001")
            line("01.01.2000")
            line("Инженер %d" % k)
            line("Москва")


def peak_of(command):
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return usage.ru_maxrss / 1024.0, code  # MiB


def main():
    build = sys.argv[1]
    entries = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    blankir = os.path.join(build, "cli", "blankir")
    env_date = ["--date", "2024-03-05"]
    with tempfile.TemporaryDirectory() as work:
        record = os.path.join(work, "big.vkt")
        write_record(record, entries)
        check, export = [], []
        for _ in range(runs):
            peak, code = peak_of([blankir, "--check"] + env_date + [record])
            if code not in (0, 3):
                sys.exit("--check ended with %d" % code)
            check.append(peak)
            peak, code = peak_of([blankir, "--export-pdf", os.path.join(work, "out.pdf")] + env_date + [record])
            if code != 0:
                sys.exit("--export-pdf ended with %d" % code)
            export.append(peak)
        print("%d children and %d work places, %d runs each, median peak RSS:" % (entries, entries, runs))
        print("--check:      %6.1f MiB  (runs: %s)" % (statistics.median(check), ", ".join("%.1f" % p for p in check)))
        print("--export-pdf: %6.1f MiB  (runs: %s)" % (statistics.median(export), ", ".join("%.1f" % p for p in export)))


main()
