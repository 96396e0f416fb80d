"""The archive index: qelchrono.index() and qelchrono.search() (see the
README's "Archive index" for the tables)."""

from __future__ import annotations

import json as _json
import os as _os
from typing import Any, Dict, Iterable, List, Optional, Union

from . import _core

#: What the index raises for its database and its arguments (a newer
#: index, a locked or read-only database, a lost server, a missing path).
ArchiveIndexError = _core.ArchiveIndexError

_PathList = Union[str, "_os.PathLike[str]", Iterable[Union[str, "_os.PathLike[str]"]]]


def _paths(paths: _PathList) -> List[str]:
    if isinstance(paths, (str, bytes, _os.PathLike)):
        paths = [paths]
    result = []
    for path in paths:
        path = _os.fspath(path)
        if not isinstance(path, str):
            raise TypeError("paths must be texts or path objects")
        result.append(path)
    if not result:
        raise ValueError("paths is empty: give files or directories to index")
    return result


def _database(db: Any) -> str:
    db = _os.fspath(db)
    if not isinstance(db, str) or not db:
        raise TypeError("db must be a SQLite file's path or a postgresql:// URI")
    return db


def index(paths: _PathList, db: Any, jobs: Optional[int] = None) -> Dict[str, Any]:
    """Brings the index ``db`` (a SQLite file, made when missing, or a
    ``postgresql://`` URI) up to date with the files below ``paths``, as
    ``qelchrono index`` does, on ``jobs`` reader threads (None: one per
    core). Returns the counts ``added``, ``changed``, ``unchanged``,
    ``removed`` and ``failed``, and ``failures``: (path, error) pairs."""
    if jobs is not None and (isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1):
        raise ValueError("jobs must be a positive number of threads, or None")
    summary = _core.index_archive(_paths(paths), _database(db), jobs or 0)
    summary["failures"] = [tuple(item) for item in summary["failures"]]
    return summary


def search(db: Any, type: Optional[str] = None, name: Optional[str] = None, file: Optional[str] = None,
           start: Any = None, duration: Any = None, collected: bool = False) -> List[Dict[str, Any]]:
    """The markers of the index ``db`` (with ``collected``: the collected
    records), as ``qelchrono search --format json`` gives them: dicts with
    "file" first, in the search's order. ``type`` is matched exactly,
    ``name`` and ``file`` are globs; ``start`` and ``duration`` (times as
    everywhere in this package) keep the hits that overlap the window."""
    from . import _time  # the package's own time reading

    def text(label: str, value: Optional[str]) -> Optional[str]:
        if value is not None and not isinstance(value, str):
            raise TypeError(f"{label} must be a text or None")
        return value

    start_ticks = None if start is None else _time("start", start).ticks
    duration_ticks = None if duration is None else _time("duration", duration).ticks
    lines = _core.search_archive(_database(db), text("type", type), text("name", name), text("file", file),
                                 start_ticks, duration_ticks, bool(collected))
    return [_json.loads(line) for line in lines]


def archive_files(paths: _PathList) -> List[str]:
    """The files an index run over ``paths`` reads, in its order (absolute)."""
    return _core.archive_files(_paths(paths))
