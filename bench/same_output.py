#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Whether two builds make the same files: for work that must change only
how fast the program is.

  bench/same_output.py BASE_BLANKIR NEW_BLANKIR [RECORD.vkt ...]

For the records of tests/data and fuzz/seeds, records of 0 to 300 children
and work places, records whose texts run on past their cells, and any given:
each build's export (exit code, standard error, the PDF's bytes) and its
--check (exit code, both streams), with SOURCE_DATE_EPOCH set; then a batch
export of all of them into a folder, and a batch --check. Prints each
record's verdict and the number of differences; exits 1 on any.
"""
import filecmp
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import record_file  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def long_texts_record(path, n):
    """A full record whose names, addresses and work texts are n times as long."""
    head = ["Иванова" * n, "Петрова", "Сидорова Мария" * n, "Анна", "Сергеевна", "3", "1", "Нет", "12.04.1975",
            "г. Москва " * n, "141070, г. Королёв, ул. Ленина" * n, "д. 5, корп. 2, кв. 17, тел. 511-22-33", "46 03",
            "123456", "15.05.2003", "ОВД г. Королёва Московской обл. " * n, "51", "7654321", "01.02.2010",
            "УФМС 50001"]
    lines = head + ["2", "01.03.2001 г. Москва", "Иванов Пётр " * n, "02.03.2001 г. Тула", "Иванова Мария", "3"]
    for i in range(3):
        lines += [f"01.09.{1995 + i}", f"31.08.{1998 + i}", "Инженер-конструктор " * n, "г. Королёв, ул. Ленина " * n]
    with open(path, "wb") as f:
        for line in lines:
            f.write((line + "\r\n").encode("cp1251"))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    base, new = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp()
    records = sorted(glob.glob(os.path.join(ROOT, "tests/data/*.vkt")) + glob.glob(os.path.join(ROOT, "fuzz/seeds/*.vkt")))
    for children, places in [(0, 0), (3, 3), (20, 20), (40, 60), (300, 300)]:
        records.append(os.path.join(work, f"r{children}_{places}.vkt"))
        record_file(records[-1], children, places)
    for n in (2, 3, 5, 8, 20):
        records.append(os.path.join(work, f"long{n}.vkt"))
        long_texts_record(records[-1], n)
    records += sys.argv[3:]
    env = dict(os.environ, SOURCE_DATE_EPOCH="1709629200", QT_QPA_PLATFORM="offscreen")
    date = ["--date", "2024-03-05"]

    def run(program, arguments):
        done = subprocess.run([program] + arguments, env=env, capture_output=True)
        return done.returncode, done.stdout, done.stderr

    differences = 0
    for record in records:
        seen = []
        for tag, program in (("base", base), ("new", new)):
            pdf = os.path.join(work, f"{tag}.pdf")
            if os.path.exists(pdf):
                os.unlink(pdf)
            code, _, err = run(program, ["--export-pdf", pdf, *date, record])
            data = open(pdf, "rb").read() if os.path.exists(pdf) else None
            seen.append((code, err.replace(pdf.encode(), b"PDF"), data, run(program, ["--check", *date, record])))
        parts = [name for i, name in enumerate(["exit code", "stderr", "PDF", "--check"]) if seen[0][i] != seen[1][i]]
        differences += bool(parts)
        warnings, lines = seen[0][1].count(b"\n"), seen[0][3][1].count(b"\n")
        print(f"{'same' if not parts else 'DIFFERENT (' + ', '.join(parts) + ')'}: {os.path.basename(record)} "
              f"(exit {seen[0][0]}, {warnings} warnings, PDF {len(seen[0][2] or b'')} bytes, --check {lines} lines)")
    batches = []
    for tag, program in (("base", base), ("new", new)):
        folder = os.path.join(work, "batch-" + tag)
        os.mkdir(folder)
        batches.append((run(program, ["--export-pdf", folder, *date, "--"] + records)[::2],
                        run(program, ["--check", *date, "--"] + records), folder))
    same_export = batches[0][0] == batches[1][0]
    same_check = batches[0][1] == batches[1][1]
    print(f"batch export: exit code and stderr {'same' if same_export else 'DIFFERENT'}; "
          f"batch --check {'same' if same_check else 'DIFFERENT'}")
    differences += (not same_export) + (not same_check)
    pdfs = sorted(os.listdir(batches[0][2]))
    if pdfs != sorted(os.listdir(batches[1][2])):
        print("batch export: DIFFERENT files")
        differences += 1
    for name in pdfs:
        if not filecmp.cmp(os.path.join(batches[0][2], name), os.path.join(batches[1][2], name), shallow=False):
            print(f"batch export: {name} DIFFERENT")
            differences += 1
    print(f"{len(pdfs)} PDFs of the batch compared; differences: {differences}")
    shutil.rmtree(work)
    sys.exit(1 if differences else 0)


if __name__ == "__main__":
    main()
