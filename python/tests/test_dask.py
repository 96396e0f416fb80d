"""qelchrono.dask on a LocalCluster with worker processes: the frame holds
the records `collect` gives, with their dtypes, one partition per batch;
and the workers index into a real PostgreSQL server the rows a SQLite
index of the same tree holds."""

import math

import pytest

distributed = pytest.importorskip("distributed", reason="needs python3-distributed")
pytest.importorskip("dask.dataframe", reason="needs python3-dask and python3-pandas")

import qelchrono
import qelchrono.dask
from archive_support import PostgresServer, make_archive, run_tool
from conftest import json_lines


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None)
    with distributed.Client(cluster) as connected:
        yield connected
    cluster.close()


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    return make_archive(tmp_path_factory.mktemp("dask") / "archive", sidecars=40, compositions=8)


def test_collect_on_worker_processes_equals_the_tool(client, archive):
    frame = qelchrono.dask.collect([archive], client=client, batch_size=10)
    assert frame.npartitions == math.ceil(48 / 10)
    assert list(frame.columns) == qelchrono.dask.COLUMNS
    assert frame.columns[0] == "file"
    assert str(frame.dtypes["startTime"]) == "int64" and str(frame.dtypes["clippedDuration"]) == "int64"
    assert str(frame.dtypes["name"]) == "string"
    rows = frame.compute()
    expected = json_lines(run_tool("collect", archive, "--format", "json"))
    got = [{key: (list(map(list, value)) if key == "cuePoints" else value) for key, value in row.items()}
           for row in rows.to_dict("records")]
    normalized = [{key: value if not isinstance(value, (int,)) else int(value) for key, value in row.items()}
                  for row in got]
    assert normalized == expected
    # Options as Document.collect takes them.
    chapters = qelchrono.dask.collect([archive], client=client, types=["Chapter"]).compute()
    # A marker of its track's own type is stored without a type of its own
    # (the track's is its type): the record's markerType, else its trackType.
    markers = chapters[chapters.form == "MarkerReportback"]
    assert set(markers.markerType.where(markers.markerType != "", markers.trackType)) == {"Chapter"}


def test_index_from_every_worker_into_postgresql(client, archive, tmp_path):
    server = PostgresServer(tmp_path / "pg")
    try:
        db = server.database("dask")
        summary = qelchrono.dask.index([archive], db, client=client, batch_size=7)
        assert (summary["added"], summary["failed"], summary["removed"]) == (48, 0, 0)
        assert qelchrono.index([archive], db)["unchanged"] == 48
        sqlite = tmp_path / "index.db"
        qelchrono.index([archive], sqlite)
        for collected in (False, True):
            assert qelchrono.search(db, collected=collected) == qelchrono.search(sqlite, collected=collected)
        with pytest.raises(ValueError, match="PostgreSQL"):
            qelchrono.dask.index([archive], sqlite, client=client)
    finally:
        server.stop()
