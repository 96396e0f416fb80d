"""qelchrono on a Dask cluster (Debian's python3-dask and python3-distributed).

The files are read where Dask runs its tasks: on the worker processes of
the client given (or of the current default client), else by Dask's default
scheduler. Nothing here schedules work itself::

    from distributed import Client
    import qelchrono.dask
    client = Client("tcp://scheduler:8786")
    frame = qelchrono.dask.collect(["/archive"], client=client, types=["Chapter"])
    frame[frame.markerType == "Chapter"].groupby("file").size().compute()
    qelchrono.dask.index(["/archive"], "postgresql://archive@db/markers", client=client)

Paths are expanded on the calling machine (as ``qelchrono index`` expands
them: directories searched recursively, paths made absolute); the workers
must see the same files under the same paths.
"""

from __future__ import annotations

from typing import Any, Dict, List, Optional

import dask
import dask.dataframe as _dd
import pandas as _pd

from . import _core
from ._index import _database, _paths, archive_files
from ._index import index as _index_here

__all__ = ["collect", "index", "COLUMNS", "DTYPES"]

#: The columns of collect()'s frame: "file", then the keys of the records
#: of ``collect --format json`` in their order.
COLUMNS: List[str] = list(_core.collected_record_keys())

# Times, counts and rates are integers; lists (cuePoints, keywords) are
# Python lists; every other key is a text.
_INTEGER_KEYS = {"key", "startTime", "startRateNum", "startRateDen", "duration", "durationRateNum",
                 "durationRateDen", "clippedStart", "clippedDuration"}
_LIST_KEYS = {"cuePoints", "keywords"}

#: The dtype of each column.
DTYPES: Dict[str, Any] = {
    name: ("int64" if name in _INTEGER_KEYS else object if name in _LIST_KEYS else _pd.StringDtype())
    for name in COLUMNS
}


def _frame(rows: List[Dict[str, Any]]) -> _pd.DataFrame:
    columns = {name: _pd.Series([row.get(name) for row in rows], dtype=DTYPES[name]) for name in COLUMNS}
    return _pd.DataFrame(columns, columns=COLUMNS)


def _collect_batch(files: List[str], options: Dict[str, Any]) -> _pd.DataFrame:
    import qelchrono
    rows = []
    for path in files:
        for record in qelchrono.open(path).collect(**options):
            fields = record.to_dict()
            fields["file"] = path
            rows.append(fields)
    return _frame(rows)


def _batches(files: List[str], batch_size: int) -> List[List[str]]:
    if isinstance(batch_size, bool) or not isinstance(batch_size, int) or batch_size < 1:
        raise ValueError("batch_size must be a positive number of files")
    return [files[i:i + batch_size] for i in range(0, len(files), batch_size)]


def collect(paths: Any, client: Any = None, batch_size: int = 64, **collect_options: Any) -> _dd.DataFrame:
    """The collected records of every file below ``paths`` as a
    ``dask.dataframe.DataFrame``: a "file" column (the absolute path), then
    the columns of ``collect --format json`` with their dtypes (DTYPES), one
    partition per ``batch_size`` files, in file order. ``collect_options``
    are those of ``Document.collect`` (start, duration, options, types).

    With ``client`` the frame is persisted on its cluster (the files are read
    by its workers now); without, it is lazy like any Dask frame and read
    when computed. A file that cannot be read fails its partition with the
    file's error."""
    files = archive_files(_paths(paths))
    meta = _frame([])
    if not files:
        return _dd.from_pandas(meta, npartitions=1)
    parts = [dask.delayed(_collect_batch, pure=True)(batch, collect_options) for batch in _batches(files, batch_size)]
    frame = _dd.from_delayed(parts, meta=meta, verify_meta=False)
    return client.persist(frame) if client is not None else frame


def _index_batch(files: List[str], db: str) -> Dict[str, Any]:
    from ._index import index as index_here
    return index_here(files, db, jobs=1)


def index(paths: Any, db: Any, client: Any = None, batch_size: int = 256) -> Dict[str, Any]:
    """Indexes the files below ``paths`` into the PostgreSQL index ``db``
    (a ``postgresql://`` URI) from the Dask workers, ``batch_size`` files a
    task; then one pass here removes what is gone (every file is unchanged
    by then, so it only compares their stamps). Returns the counts of
    ``qelchrono.index``."""
    db = _database(db)
    if not (db.startswith("postgresql://") or db.startswith("postgres://")):
        raise ValueError("qelchrono.dask.index writes into PostgreSQL (a postgresql:// URI): "
                         "a SQLite file cannot take writers from many machines")
    roots = _paths(paths)
    tasks = [dask.delayed(_index_batch, pure=False)(batch, db) for batch in _batches(archive_files(roots), batch_size)]
    if client is not None:
        results = client.gather(client.compute(tasks))
    else:
        results = list(dask.compute(*tasks))
    final = _index_here(roots, db)
    summary = {key: sum(result[key] for result in results) + final[key] for key in ("added", "changed")}
    summary["unchanged"] = sum(result["unchanged"] for result in results)
    summary["removed"] = final["removed"]
    # The last pass reads every file that failed again: its failures are the current ones.
    summary["failed"] = final["failed"]
    summary["failures"] = final["failures"]
    return summary
