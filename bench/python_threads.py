#!/usr/bin/env python3
"""How Document.collect() scales over threads (the module releases the
interpreter lock while the library collects).

Run against a build tree with the Python package (-DQELCHRONO_PYTHON=ON):

    /usr/bin/python3 bench/python_threads.py [BUILD_DIR]

For 1, 2, 4 and 8 threads, each thread collects the same composition ROUNDS
times (one document per thread, and one document shared by all); the table
shows the wall time and the speedup over one thread doing all the work.
"collect()" is what a script calls (records included); "library only" is
the collection in the library without building Python records.
"""
import os
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
sys.path[:0] = [os.path.join(BUILD, "python"), os.path.join(ROOT, "python", "tests")]

import qelchrono  # noqa: E402
from test_threads import composition  # noqa: E402

ROUNDS = 8
THREADS = (1, 2, 4, 8)


def timed(work, thread_count):
    threads = [threading.Thread(target=work, args=(i,)) for i in range(thread_count)]
    began = time.perf_counter()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return time.perf_counter() - began


def main():
    document = composition(clips=24, markers_per_clip=200)
    text = document.to_xmp().encode()
    query = (0, qelchrono.TIME_UNSPECIFIED, qelchrono.COLLECT_DEFAULT_OPTIONS, None)
    records = len(document.collect())
    print(f"composition: {len(text)} bytes of XMP, {records} records per collect, {ROUNDS} collects per thread,"
          f" {os.cpu_count()} CPUs, load {os.getloadavg()[0]:.1f}")
    print(f"{'threads':>7}  {'collect() own':>14}  {'collect() shared':>16}  {'library only':>13}")
    baseline = {}
    for count in THREADS:
        own = [qelchrono.open(text) for _ in range(count)]
        row = []
        for name, work in (
                ("own", lambda i: [own[i].collect() for _ in range(ROUNDS)]),
                ("shared", lambda i: [document.collect() for _ in range(ROUNDS)]),
                ("library", lambda i: [own[i]._core.collect_count(*query) for _ in range(ROUNDS)])):
            seconds = timed(work, count)
            # Speedup: the time one thread needs for count x ROUNDS collects
            # over the time count threads need for them.
            baseline.setdefault(name, seconds)
            row.append(f"{seconds:6.3f}s {baseline[name] * count / seconds:4.1f}x")
        print(f"{count:>7}  {row[0]:>14}  {row[1]:>16}  {row[2]:>13}")


if __name__ == "__main__":
    main()
