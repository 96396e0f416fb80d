"""What a newcomer reaches for: open() of a packet, properties, snake_case
records with Time values, messages that repeat the bad text in Python's
words, the version and the context manager."""

import os
import warnings
from fractions import Fraction

import pytest

import qelchrono
from conftest import json_lines


def test_open_tells_packets_from_paths_by_content(sample, tmp_path):
    document = qelchrono.open(sample)
    packet = document.to_xmp()
    for source in (packet, "\ufeff \n" + packet, packet.encode(), bytearray(packet.encode()),
                   str(sample), sample):
        again = qelchrono.open(source)
        assert (again.title, len(again.markers)) == ("Coastline", 4), repr(source)[:40]
    assert qelchrono.open(packet).path is None
    assert qelchrono.open(str(sample)).path == str(sample)
    # A text that does not start as XML is a path, and a missing one says so.
    with pytest.raises(FileNotFoundError):
        qelchrono.open(str(tmp_path / "missing.xmp"))
    with pytest.raises(qelchrono.XMPError):
        qelchrono.open("<x:xmpmeta> not closed")


def test_markers_is_a_property_and_the_old_call_warns(sample):
    document = qelchrono.open(sample)
    markers = document.markers
    assert [m.name for m in markers] == ["Opening", "The surf", "Ana's story", "Check color"]
    assert markers == [m for track in document.tracks for m in track.markers]
    with pytest.warns(DeprecationWarning, match="property"):
        assert document.markers() == markers


def test_records_have_snake_case_times_beside_the_json_keys(sample, tool):
    records = qelchrono.open(sample).collect()
    lines = json_lines(tool("collect", sample, "--format", "json"))
    assert [r.to_dict() for r in records] == lines
    marker = next(r for r in records if r.name == "Check color")
    assert isinstance(marker.clippedStart, int) and isinstance(marker.startTime, int)
    assert marker.clipped_start == qelchrono.Time(marker.clippedStart)
    assert marker.clipped_duration.ticks == marker.clippedDuration
    assert marker.start_time.ticks == marker.startTime
    assert marker.start_time.rate == Fraction(30000, 1001)  # its track's rate
    assert marker.range == qelchrono.Range(marker.start_time, qelchrono.Time(marker.duration))
    assert marker.range.duration.rate == Fraction(30000, 1001)
    assert marker.clipped.end.seconds == Fraction(43043, 1000)
    assert (marker.marker_id, marker.track_name, marker.track_type) == (marker.markerID, "Notes", "Comment")
    assert marker.cue_points == [("url", "https://example.org/notes?a=1&b=2")]
    assert marker.containing_instance_id == marker.containingInstanceID
    document = records[0]
    assert document.clipped.duration == qelchrono.Time.UNSPECIFIED
    assert document.start_time.rate is None  # 1/1: no rate of its own
    assert {"clipped_start", "marker_id", "clippedStart"} <= set(dir(marker))
    with pytest.raises(AttributeError):
        marker.no_such_field


@pytest.mark.parametrize("call, text", [
    (lambda: qelchrono.Time.parse("2x"), "'2x'"),
    (lambda: qelchrono.Time.parse("00:00:01:02"), "'00:00:01:02'"),
    (lambda: qelchrono.Marker("A", start="soon"), "'soon'"),
    (lambda: qelchrono.Time.from_timecode("00:00:01:99", 25), "00:00:01:99"),
    (lambda: qelchrono.Time(0, "abc"), "'abc'"),
    (lambda: qelchrono.parse_collect_options("bogus"), "'bogus'"),
])
def test_value_errors_repeat_the_bad_text(call, text):
    with pytest.raises(ValueError) as error:
        call()
    assert text in str(error.value)
    assert "--" not in str(error.value)


def test_messages_use_pythons_words(sample, tmp_path):
    document = qelchrono.open(sample)
    with pytest.raises(ValueError) as error:
        document.save(tmp_path / "out.mp4")
    assert "is an XMP sidecar" in str(error.value) and "a name ending in .xmp" in str(error.value)
    with pytest.raises(ValueError) as error:
        document.set_markers([qelchrono.Marker("Half", start="12.5s")], rate=25)
    message = str(error.value)
    assert "'Half'" in message and "--rate" not in message and "-o " not in message
    with pytest.raises(ValueError) as error:
        document.collect(options="base-markers,bogus")
    assert "--options" not in str(error.value) and "'bogus'" in str(error.value)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    with pytest.raises(ValueError) as error:
        qelchrono.open(fifo)
    assert "FIFO" in str(error.value) and "(-)" not in str(error.value)


def test_version_is_the_tools(tool):
    assert tool("--version").split() == ["qelchrono", qelchrono.__version__]
    assert all(part.isdigit() for part in qelchrono.__version__.split("."))


def test_document_as_a_context_manager(sample, tmp_path):
    out = tmp_path / "edited.xmp"
    with qelchrono.open(sample) as document:
        document.set_markers([qelchrono.Marker("Only", start=1)])
        document.save(out)
    assert document.closed
    with pytest.raises(ValueError, match="closed"):
        document.markers
    with pytest.raises(ValueError, match="closed"):
        document.save(out)
    with pytest.raises(ValueError, match="closed"):
        with document:
            pass
    document.close()  # twice is harmless
    assert "closed" in repr(document)
    assert [m.name for m in qelchrono.open(out).markers] == ["Only"]
    # An error in the block closes it too, and passes on.
    with pytest.raises(KeyError):
        with qelchrono.open(sample) as failing:
            raise KeyError("x")
    assert failing.closed


def test_old_code_keeps_working_without_warnings_but_the_call(sample):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        document = qelchrono.open(sample)
        document.tracks, document.ingredients, document.title, document.markers
        [r.clippedStart for r in document.collect()]


def test_ingredients_by_placement_as_the_tool_lists_them(sample, tmp_path, tool):
    parent = qelchrono.open(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF '
                            b'xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
                            b'rdf:about="" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" '
                            b'xmpMM:InstanceID="xmp.iid:parent"/></rdf:RDF></x:xmpmeta>')
    # Key order would put 10 s ("time:2540160000000") before 1 s ("time:254016000000").
    for start in ("10s", "1s", "5s"):
        parent.add_ingredient(sample, to=(start, "1s"))
    assert [i.to.start.seconds for i in parent.ingredients] == [1, 5, 10]
    out = tmp_path / "parent.xmp"
    parent.save(out)
    listed = json_lines(tool("ingredient", "list", out, "--format", "json"))
    assert [r["to"]["start"] for r in listed] == [i.to.start.ticks for i in parent.ingredients]
    parent.remove_ingredient(0)
    assert [i.to.start.seconds for i in parent.ingredients] == [5, 10]
