"""Markers and ingredients edited from Python read back in the tool and in ExifTool."""

import os
from fractions import Fraction

import pytest

import qelchrono
from conftest import json_lines

EMPTY_DOCUMENT = """<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:dc="http://purl.org/dc/elements/1.1/"
 xmpMM:InstanceID="{id}"><dc:title><rdf:Alt><rdf:li xml:lang="x-default">{title}</rdf:li></rdf:Alt></dc:title>
</rdf:Description></rdf:RDF></x:xmpmeta>"""


def new_document(instance_id, title="Clip"):
    return qelchrono.open(EMPTY_DOCUMENT.format(id=instance_id, title=title).encode())


MARKERS = [
    qelchrono.Marker("Intro", start="0s", type="Chapter", marker_id="m-1"),
    qelchrono.Marker("Überblick ✓", start=qelchrono.Time.from_frames(50, 25), duration="1s", type="Chapter",
                     comment="a & b <c>", marker_id="m-2", cue_points=[("url", "https://example.org/?a=1&b=2")]),
    {"name": "Fix audio", "start": qelchrono.Fraction(12, 5), "type": "Comment", "marker_id": "m-3"},
]


def test_set_markers_reads_back_in_python_tool_and_exiftool(tmp_path, tool, exiftool):
    document = new_document("xmp.iid:markers-1")
    document.set_markers(MARKERS, rate=25)
    path = tmp_path / "markers.xmp"
    document.save(path)

    back = qelchrono.open(path)
    names = [m.name for m in back.markers]
    assert names == ["Intro", "Überblick ✓", "Fix audio"]
    assert [(t.name, t.rate, len(t.markers)) for t in back.tracks] == [("Chapter", Fraction(25), 2),
                                                                          ("Comment", Fraction(25), 1)]
    second = back.markers[1]
    assert (second.start.seconds, second.duration.seconds, second.comment) == (2, 1, "a & b <c>")
    assert ("url", "https://example.org/?a=1&b=2") in second.cue_points

    # The tool reads the same markers the Python side reads.
    from_tool = json_lines(tool("markers", path, "--format", "json"))
    assert [(m["markerID"], m["name"], m["startTime"], m["duration"]) for m in from_tool] == [
        (m.marker_id, m.name, m.start.ticks, m.duration.ticks) for m in back.markers]

    tracks = exiftool(path)["Tracks"]
    assert [t["TrackName"] for t in tracks] == ["Chapter", "Comment"]
    assert [(m["Name"], m["StartTime"]) for m in tracks[0]["Markers"]] == [("Intro", 0), ("Überblick ✓", 50)]
    assert (tracks[1]["FrameRate"], tracks[1]["Markers"][0]["StartTime"]) == ("f25", 60)


def test_set_markers_default_rate_keeps_every_time(tmp_path):
    document = new_document("xmp.iid:markers-2")
    document.set_markers([qelchrono.Marker("a", start=qelchrono.Time.from_frames(3, 25))], rate=25)
    # 1/3 s is no whole frame of 25 fps: the default rate falls back to ticks.
    document.set_markers([qelchrono.Marker("b", start=Fraction(1, 3))])
    assert document.markers[0].start.seconds == Fraction(1, 3)
    document.set_markers([qelchrono.Marker("c", start="4s")])
    assert document.tracks[0].rate == qelchrono.TICKS_PER_SECOND
    assert document.markers[0].start.seconds == 4
    document.set_markers([])
    assert document.tracks == [] and document.markers == []


def test_markers_read_back_are_markers_of_their_own():
    document = new_document("xmp.iid:markers-3")
    written = [qelchrono.Marker(f"m{i}", start=f"{i}s", duration="1s", type="Comment", marker_id=f"id-{i}",
                                cue_points=[("k", "v"), ("k2", str(i))]) for i in range(5)]
    document.set_markers(written)
    read = document.markers
    assert read == written and [m.start.rate for m in read] == [None] * 5
    assert [m for track in document.tracks for m in track.markers] == written
    # Each marker has its own cue point list, though equal texts and times are shared.
    read[0].cue_points.append(("x", "y"))
    read[0].name = "changed"
    assert [m.cue_points for m in read[1:]] == [[("k", "v"), ("k2", str(i))] for i in range(1, 5)]
    assert document.markers == written


def test_ingredients_added_and_removed_read_back_in_tool_and_exiftool(tmp_path, tool, exiftool):
    child = new_document("xmp.iid:child-1", "Child")
    child.set_markers([qelchrono.Marker("In the child", start="3s", type="Chapter")], rate=25)
    child_path = tmp_path / "child.xmp"
    child.save(child_path)

    parent = new_document("xmp.iid:parent-1", "Parent")
    parent.add_ingredient(str(child_path), to=("10s", "4s"), from_="2s+4s")
    parent.add_ingredient(child, to=qelchrono.Range(qelchrono.Time.from_frames(500, 25),
                                                     qelchrono.Time.from_frames(50, 25)),
                          from_=(0, 2), reversed=True, mask=True)
    path = tmp_path / "parent.xmp"
    parent.save(path)

    ingredients = qelchrono.open(path).ingredients
    assert [(i.from_.start.seconds, i.to.start.seconds, i.reversed, i.mask) for i in ingredients] == [
        (2, 10, False, False), (0, 20, True, True)]
    assert ingredients[0].file_path == str(child_path) and ingredients[1].file_path == ""
    assert ingredients[1].to.start.rate == 25
    # Editing the child gave it a new instance ID (a new version of it).
    child_id = child.instance_id
    assert child_id != "xmp.iid:child-1" and [i.instance_id for i in ingredients] == [child_id, child_id]
    assert tool("ingredient", "list", path).count(child_id) == 2

    # The child's marker at 3 s of the child, taken from 2 s and placed at 10 s, is at 11 s.
    collected = [r for r in qelchrono.open(path).collect() if r.form == "MarkerReportback"]
    assert [(r.name, r.clippedStart) for r in collected] == [("In the child", 11 * qelchrono.TICKS_PER_SECOND)]
    assert [r.to_dict() for r in qelchrono.open(path).collect()] == json_lines(
        tool("collect", path, "--format", "json"))

    read = exiftool(path)
    assert [(i["FromPart"], i["ToPart"], i["PartMapping"]) for i in read["Ingredients"]] == [
        ("time:2d4", "time:10d4", "linear"), ("time:0d2", "time:500f25d50f25", "linear-reversed")]

    parent.remove_ingredient(-1)
    with pytest.raises(IndexError):
        parent.remove_ingredient(1)
    parent.save(path)
    assert [i.to.start.seconds for i in qelchrono.open(path).ingredients] == [10]
    assert tool("ingredient", "list", path).count(child_id) == 1


def test_save_is_atomic_and_only_rewrites_sidecars(tmp_path, sample):
    sidecar = tmp_path / "sequence.xmp"
    sidecar.write_bytes(sample.read_bytes())
    document = qelchrono.open(sidecar)
    document.set_markers([qelchrono.Marker("Only", start="1s")])
    document.save()  # in place: it is a sidecar
    assert [m.name for m in qelchrono.open(sidecar).markers] == ["Only"]
    assert os.listdir(tmp_path) == ["sequence.xmp"]  # no temporary left behind
    assert qelchrono.open(sidecar.read_bytes()).to_xmp() == document.to_xmp()

    # A media file's packet is read, but edited XMP goes to a sidecar only.
    media = tmp_path / "clip.bin"
    media.write_bytes(b"\0\1binary\0" + sample.read_bytes() + b"\0trailer")
    embedded = qelchrono.open(media)
    assert not embedded.is_sidecar and embedded.title == "Coastline"
    for unsaveable in (embedded, qelchrono.open(sample.read_bytes())):
        with pytest.raises(ValueError, match="give a path"):
            unsaveable.save()
    with pytest.raises(OSError, match="no-such-folder"):
        embedded.save(tmp_path / "no-such-folder" / "out.xmp")
    assert sorted(os.listdir(tmp_path)) == ["clip.bin", "sequence.xmp"]


def test_media_files_are_written_through_their_container(tmp_path, sample, exiftool):
    import wave

    clip = tmp_path / "clip.wav"
    with wave.open(str(clip), "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(2)
        writer.setframerate(8000)
        writer.writeframes(bytes(range(256)) * 40)

    def audio(path):
        with wave.open(str(path), "rb") as reader:
            return reader.readframes(reader.getnframes())

    original_audio = audio(clip)
    document = qelchrono.open(clip)  # a WAV without XMP: an empty document
    if document.format == "unknown":
        pytest.skip("the media layer reads no WAV yet")
    assert (document.format, document.is_sidecar, document.title, document.markers) == ("riff", False, None, [])
    document.set_markers([qelchrono.Marker("In the wav", start="1s", type="Cue")])
    document.save()  # into the WAV
    copy = tmp_path / "copy.wav"
    qelchrono.open(clip).save(copy)  # the WAV's audio with its XMP
    sidecar = tmp_path / "clip.xmp"
    qelchrono.open(clip.read_bytes()).save(sidecar)

    for path in (clip, copy):
        assert audio(path) == original_audio
        assert exiftool(path)["Tracks"][0]["Markers"][0]["Name"] == "In the wav"
    for path in (clip, copy, sidecar):
        assert [m.name for m in qelchrono.open(path).markers] == ["In the wav"]
    with pytest.raises(ValueError, match="names"):
        document.save(tmp_path / "other.mp4")  # another kind of media
    with pytest.raises(ValueError, match="names"):
        qelchrono.open(sidecar).save(tmp_path / "other.wav")  # no media to write into
    assert sorted(os.listdir(tmp_path)) == ["clip.wav", "clip.xmp", "copy.wav"]
