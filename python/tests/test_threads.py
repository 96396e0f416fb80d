"""Collecting from many threads at once: the same results as one thread.

The speedup is printed, not asserted (timings on a shared machine are no
test); bench/python_threads.py measures it properly."""

import threading
import time

import qelchrono

THREADS = 8


def composition(clips=12, markers_per_clip=150):
    """A sequence of clips, each with its own markers, placed back to back."""
    empty = (b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
             b'<rdf:Description rdf:about=""/></rdf:RDF></x:xmpmeta>')
    parent = qelchrono.open(empty)
    for clip in range(clips):
        child = qelchrono.open(empty)
        child.set_markers([qelchrono.Marker(f"clip {clip} marker {n}", start=qelchrono.Time.from_frames(n * 5, 25),
                                            duration=qelchrono.Time.from_frames(2, 25), type="Comment")
                           for n in range(markers_per_clip)], rate=25)
        parent.add_ingredient(child, to=(clip * 30, 30), from_=(0, 30))
    return parent


def collect_many(document, rounds):
    return [document.collect() for _ in range(rounds)]


def run_threads(documents, rounds):
    results = [None] * len(documents)

    def work(index):
        results[index] = collect_many(documents[index], rounds)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(documents))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def test_eight_threads_collect_the_same_records(capsys):
    document = composition()
    expected = document.collect()
    assert len(expected) > 1000
    rounds = 3

    began = time.perf_counter()
    serial = [collect_many(document, rounds) for _ in range(THREADS)]
    serial_seconds = time.perf_counter() - began

    # One shared document and one document per thread.
    began = time.perf_counter()
    shared = run_threads([document] * THREADS, rounds)
    threaded_seconds = time.perf_counter() - began
    own = run_threads([qelchrono.open(document.to_xmp().encode()) for _ in range(THREADS)], rounds)

    for results in (serial, shared, own):
        assert all(collection == expected for per_thread in results for collection in per_thread)
    with capsys.disabled():
        print(f"\n{THREADS} threads x {rounds} collects of {len(expected)} records: one thread {serial_seconds:.3f}s, "
              f"{THREADS} threads {threaded_seconds:.3f}s, speedup {serial_seconds / threaded_seconds:.2f}x")


def test_edits_while_other_threads_collect():
    """Readers see the markers before or after an edit, never half of one."""
    document = composition(clips=2, markers_per_clip=20)
    versions = [[qelchrono.Marker(f"v{version} m{n}", start=n, type="Chapter") for n in range(30)]
                for version in range(2)]
    document.set_markers(versions[0], rate=25)
    seen, errors = set(), []

    def read():
        try:
            for _ in range(40):
                names = {r.name[:2] for r in document.collect(options="base-markers")}
                seen.add(frozenset(names))
        except Exception as error:  # noqa: BLE001 - reported below
            errors.append(error)

    readers = [threading.Thread(target=read) for _ in range(4)]
    for thread in readers:
        thread.start()
    for round_number in range(40):
        document.set_markers(versions[round_number % 2], rate=25)
    for thread in readers:
        thread.join()
    assert errors == []
    assert seen <= {frozenset({"v0"}), frozenset({"v1"})}
