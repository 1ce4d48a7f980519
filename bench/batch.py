#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Many records in one process against one process per record.

  bench/batch.py BUILD_DIR [--records N] [--rounds R] [--work DIR]

The records and PDFs live in a new folder inside DIR (the system's temporary
folder unless given): every PDF is flushed to disk before it is put in place,
so the disk under DIR shows in the wall times (/dev/shm leaves it out).

1. N full records (200 unless given) exported into a folder by one process,
   and the same records exported by N processes, one record each, side by
   side in each of R rounds (3 unless given), the order alternating: wall and
   CPU time (user + system) per record, and the ratio.
   Then the folder export once more while another process keeps the disk
   under DIR busy (writing and flushing a file over and over): its wall time
   against its CPU time.
2. Peak memory of the folder export with one record and with N (five runs
   each, alternating): nothing may be kept from one record to the next.
3. The cost of one record inside the process, split into reading, the paper
   check, drawing and writing (bench_batch).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from startup import headless_env, record_file, verdict  # noqa: E402


BUSY_DISK = """
import os, sys
block = os.urandom(1 << 20)
while True:
    with open(sys.argv[1], "wb") as f:
        for _ in range(4):
            f.write(block)
        f.flush()
        os.fsync(f.fileno())
"""


def run(argv, env):
    """Runs argv to its end: (wall seconds, CPU seconds, peak RSS in MiB)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv[:4])}... failed ({code}): {err}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--records", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--work", default=None)
    args = parser.parse_args()
    blankir = os.path.join(args.build, "cli", "blankir")
    env = headless_env()
    n = args.records
    with tempfile.TemporaryDirectory(dir=args.work) as work:
        records = []
        for i in range(n):
            path = os.path.join(work, f"r{i + 1:03}.vkt")
            record_file(path, 3, 3)
            records.append(path)
        folder = os.path.join(work, "out")
        os.mkdir(folder)
        date = ["--date", "2024-03-05"]

        def one_process():
            return run([blankir, "--export-pdf", folder, *date, "--", *records], env)

        def per_record():
            wall = cpu = 0.0
            for record in records:
                w, c, _ = run([blankir, "--export-pdf", os.path.join(folder, "single.pdf"), *date, record], env)
                wall += w
                cpu += c
            return wall, cpu

        one_process()  # warm the caches
        run([blankir, "--export-pdf", os.path.join(folder, "single.pdf"), *date, records[0]], env)
        batch_wall, batch_cpu, single_wall, single_cpu = [], [], [], []
        for round_number in range(args.rounds):
            for which in ((0, 1) if round_number % 2 == 0 else (1, 0)):
                if which == 0:
                    w, c, _ = one_process()
                    batch_wall.append(w / n)
                    batch_cpu.append(c / n)
                else:
                    w, c = per_record()
                    single_wall.append(w / n)
                    single_cpu.append(c / n)
        bw, bc = statistics.median(batch_wall), statistics.median(batch_cpu)
        sw, sc = statistics.median(single_wall), statistics.median(single_cpu)
        print(f"## {n} full records: one process against one process per record ({args.rounds} rounds)")
        print("| | wall ms per record | CPU ms per record |")
        print("|---|---:|---:|")
        print(f"| one process, {n} records | {bw * 1000:.2f} | {bc * 1000:.2f} |")
        print(f"| one process per record | {sw * 1000:.2f} | {sc * 1000:.2f} |")
        print(f"| ratio | {sw / bw:.1f}× | {sc / bc:.1f}× |")
        print(f"per record {sw / bw:.1f}× cheaper in wall time, {sc / bc:.1f}× in CPU time "
              f"(target at least 12×: {verdict(min(sw / bw, sc / bc) >= 12)})")
        print()

        # Another process writes and flushes 4 MiB over and over on the same disk.
        busy = subprocess.Popen([sys.executable, "-c", BUSY_DISK, os.path.join(work, "busy")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(0.5)
            busy_runs = [one_process() for _ in range(args.rounds)]
        finally:
            busy.kill()
            busy.wait()
        walls = [w for w, _, _ in busy_runs]
        cpus = [c for _, c, _ in busy_runs]
        ratio = statistics.median(w / c for w, c, _ in busy_runs)
        print(f"## {n} full records in one process while another keeps the disk busy ({args.rounds} runs)")
        print(f"wall {statistics.median(walls) / n * 1000:.2f} ms per record, CPU {statistics.median(cpus) / n * 1000:.2f} ms "
              f"per record; wall over CPU (median of the runs) {ratio:.2f} "
              f"(target at most 1.3: {verdict(ratio <= 1.3)})")
        print()

        rss_one, rss_all = [], []
        for _ in range(5):
            rss_one.append(run([blankir, "--export-pdf", folder, *date, records[0]], env)[2])
            rss_all.append(one_process()[2])
        one, many = statistics.median(rss_one), statistics.median(rss_all)
        print(f"## Peak memory of the folder export (five runs each, medians)")
        print(f"1 record: {one:.1f} MiB; {n} records: {many:.1f} MiB; ratio {many / one:.3f} "
              f"(target at most 1.25: {verdict(many / one <= 1.25)})")
        print()

        print("## One record inside the process (bench_batch, microseconds)")
        sys.stdout.flush()
        # Its PDFs go to a folder in TMPDIR: the same disk as the runs above.
        subprocess.run([os.path.join(args.build, "bench", "bench_batch"), *records], env={**env, "TMPDIR": work},
                       check=True)


if __name__ == "__main__":
    main()
