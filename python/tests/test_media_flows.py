"""Flows that start from media files ffmpeg makes here: the media's own clock
fills what the XMP leaves open (track rates, timecode without a rate, the
end of the last chapter, an open-ended ingredient)."""

import json
import shutil
import subprocess
from fractions import Fraction

import pytest

import qelchrono
from conftest import json_lines

TICKS = qelchrono.TICKS_PER_SECOND

# name, extension, ffmpeg arguments, the track rate ExifTool must read
MEDIA = [
    ("mp4_25", "mp4", "-f lavfi -i testsrc=size=64x48:rate=25:duration=10 -c:v mpeg4", "f25"),
    ("mov_24", "mov", "-f lavfi -i testsrc=size=64x48:rate=24:duration=10 -c:v mpeg4", "f24"),
    ("mov_2997_drop_frame_timecode", "mov",
     "-f lavfi -i testsrc=size=64x48:rate=30000/1001:duration=10 -c:v mpeg4 -timecode 01:00:00;00", "f30000s1001"),
    ("wav_48k_bext", "wav",
     "-f lavfi -i sine=duration=10:sample_rate=48000 -write_bext 1 -metadata time_reference=172800000", "f48000"),
    ("mp3_44k", "mp3", "-f lavfi -i sine=duration=10:sample_rate=44100 -c:a libmp3lame", "f44100"),
]


def need(*programs):
    for program in programs:
        if shutil.which(program) is None:
            pytest.skip(f"needs {program}")


def make(path, arguments):
    need("ffmpeg")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *arguments.split(), str(path)], check=True)
    return path


def run(tool_path, *arguments):
    return subprocess.run([tool_path, *map(str, arguments)], capture_output=True, text=True)


@pytest.fixture(scope="session")
def tool_path():
    import os
    path = os.environ.get("QELCHRONO_TOOL")
    if not path:
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")
    return path


def exiftool_track_rates(path):
    need("exiftool")
    out = subprocess.run(["exiftool", "-j", "-XMP-xmpDM:TracksFrameRate", str(path)], capture_output=True, text=True,
                         check=True).stdout
    rates = json.loads(out)[0].get("TracksFrameRate")
    return rates if isinstance(rates, list) else [rates]


@pytest.mark.parametrize("name, extension, arguments, rate", MEDIA, ids=[m[0] for m in MEDIA])
def test_markers_set_writes_tracks_at_the_media_rate(tmp_path, tool, tool_path, name, extension, arguments, rate):
    media = make(tmp_path / f"in.{extension}", arguments)
    # 1.5 s is a whole frame at every rate here but 30000/1001: there it keeps
    # ticks as its own rate and stays exact, while the track takes the media's.
    (tmp_path / "m.csv").write_text("name,type,startTime,duration\nIntro,Chapter,0,0\nLater,Chapter,1.5s,2s\n")
    out = tmp_path / f"out.{extension}"
    result = run(tool_path, "markers", "set", media, "--from", tmp_path / "m.csv", "-o", out)
    assert result.returncode == 0, result.stderr
    assert exiftool_track_rates(out) == [rate]
    markers = json_lines(tool("markers", out, "--format", "json"))
    assert [(m["startTime"], m["duration"]) for m in markers] == [(0, 0), (3 * TICKS // 2, 2 * TICKS)]
    # Python writes the same rate.
    document = qelchrono.open(media)
    document.set_markers([qelchrono.Marker("Intro", start=0)])
    assert [f"f{t.rate.numerator}" + (f"s{t.rate.denominator}" if t.rate.denominator != 1 else "")
            for t in document.tracks] == [rate]


def test_a_rate_the_xmp_states_stays(tmp_path, tool, tool_path):
    media = make(tmp_path / "in.mp4", MEDIA[0][2])
    (tmp_path / "m.csv").write_text("name,type,startTime,duration,trackName,trackType,trackRate\nA,Cue,1s,0,T,Cue,24\n")
    out = tmp_path / "out.mp4"
    assert run(tool_path, "markers", "set", media, "--from", tmp_path / "m.csv", "-o", out).returncode == 0
    assert exiftool_track_rates(out) == ["f24"]


def test_timecode_without_a_rate_reads_at_the_media_rate(tmp_path, tool, tool_path):
    media = make(tmp_path / "in.mp4", MEDIA[0][2])
    records = json_lines(tool("collect", media, "--start", "00:00:03:12", "--format", "json"))
    assert records[0]["clippedStart"] == TICKS * 348 // 100  # 3 s and 12 frames of 25
    assert "media: 25 fps, 10.000 s" in tool("collect", media, "--start", "00:00:03:12")
    # Nothing states a rate: refused, with a hint, never read as ticks.
    sidecar = tmp_path / "bare.xmp"
    sidecar.write_text(qelchrono.open(media).to_xmp())
    result = run(tool_path, "collect", sidecar, "--start", "00:00:03:12")
    assert result.returncode == 1 and "00:00:03:12@25" in result.stderr, result.stderr


def test_the_last_chapter_ends_at_the_media_end(tmp_path, tool, tool_path):
    need("ffprobe")
    media = make(tmp_path / "in.mp4", MEDIA[0][2])
    (tmp_path / "m.csv").write_text("name,type,startTime,duration\nOne,Chapter,0,0\nTwo,Chapter,4s,0\n")
    marked = tmp_path / "marked.mp4"
    assert run(tool_path, "markers", "set", media, "--from", tmp_path / "m.csv", "-o", marked).returncode == 0
    assert tool("collect", marked, "--format", "webvtt").rstrip().splitlines()[-2] == "00:00:04.000 --> 00:00:10.000"
    # ffmpeg takes the chapters; ffprobe reads the last one to the end.
    (tmp_path / "chapters.txt").write_text(tool("collect", marked, "--format", "ffmetadata"))
    chaptered = tmp_path / "chaptered.mp4"
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", str(media), "-i",
                    str(tmp_path / "chapters.txt"), "-map_chapters", "1", "-c", "copy", str(chaptered)], check=True)
    probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-show_format", "-of", "json",
                                       str(chaptered)], capture_output=True, text=True, check=True).stdout)
    assert [c["tags"]["title"] for c in probe["chapters"]] == ["One", "Two"]
    assert Fraction(probe["chapters"][-1]["end_time"]) == 10
    assert Fraction(probe["format"]["duration"]) == 10


def test_a_reversed_open_ended_ingredient_keeps_every_marker(tmp_path, tool, tool_path):
    parent = make(tmp_path / "parent.mp4", MEDIA[0][2])
    clip = make(tmp_path / "clip-in.mp4", MEDIA[0][2])
    (tmp_path / "m.csv").write_text("name,type,startTime,duration\nA,Cue,1s,0\nB,Cue,5s,0\nC,Cue,9s,0\n")
    marked = tmp_path / "clip.mp4"
    assert run(tool_path, "markers", "set", clip, "--from", tmp_path / "m.csv", "-o", marked).returncode == 0
    out = tmp_path / "out.mp4"
    result = run(tool_path, "ingredient", "add", parent, marked, "--to", "0+6s", "--reversed", "-o", out)
    assert result.returncode == 0, result.stderr
    [ingredient] = json_lines(tool("ingredient", "list", out, "--format", "json"))
    assert ingredient["from"] == {"start": 0, "duration": 10 * TICKS}
    records = [r for r in json_lines(tool("collect", out, "--format", "json")) if r["form"] == "MarkerReportback"]
    # 10 s played backwards over 6 s: t goes to 6 - 0.6 t.
    assert sorted((r["name"], r["clippedStart"]) for r in records) == [
        ("A", TICKS * 54 // 10), ("B", TICKS * 3), ("C", TICKS * 6 // 10)]
    # The OTIO clip knows its media: the whole 10 s, at an absolute file URL.
    timeline = json.loads(tool("collect", out, "--format", "otio"))
    [clip_item] = timeline["tracks"]["children"][0]["children"]
    reference = clip_item["media_references"]["DEFAULT_MEDIA"]
    assert reference["target_url"] == marked.resolve().as_uri()
    duration = reference["available_range"]["duration"]
    assert Fraction(duration["value"]) / Fraction(duration["rate"]) == 10


def test_tracks_show_the_media_clock(tmp_path, tool, tool_path):
    media = make(tmp_path / "in.mov", MEDIA[2][2])
    (tmp_path / "m.csv").write_text("name,type,startTime,duration\nA,Cue,0,0\n")
    out = tmp_path / "out.mov"
    assert run(tool_path, "markers", "set", media, "--from", tmp_path / "m.csv", "-o", out).returncode == 0
    [track] = json_lines(tool("tracks", out, "--format", "json"))
    assert (track["rate"], track["mediaRate"], track["mediaStartTimecode"]) == ("30000/1001", "30000/1001",
                                                                                "01:00:00;00")
    assert Fraction(track["mediaDuration"], TICKS) == Fraction(300 * 1001, 30000)
    assert "media: 29.970 (30000/1001) fps, 10.010 s, starts 01:00:00;00" in tool("tracks", out)
    clock = qelchrono.open(out).media_clock
    assert (clock.frame_rate, clock.drop_frame, clock.start_timecode) == (Fraction(30000, 1001), True, "01:00:00;00")


def test_tables_show_where_the_media_starts(tmp_path, tool):
    # A bext time reference counts samples: the start shows as a clock time.
    media = make(tmp_path / "in.wav", MEDIA[3][2])
    assert "media: 48000 Hz, 10.000 s, starts 01:00:00.000" in tool("tracks", media)
    assert "media: 48000 Hz, 10.000 s, starts 01:00:00.000" in tool("collect", media)
    assert qelchrono.open(media).media_clock.start_time == 3600


def test_the_module_links_no_library_of_the_tool():
    need("nm", "readelf")
    module = qelchrono._core.__file__
    needed = subprocess.run(["readelf", "-d", module], capture_output=True, text=True, check=True).stdout
    assert "libqelchrono.so" in needed and "qelchrono_tool" not in needed
    symbols = subprocess.run(["nm", "-C", module], capture_output=True, text=True, check=True).stdout
    assert "qelchrono::tool::" not in symbols


def test_python_reads_timecode_and_open_stretches_by_the_media(tmp_path, tool_path):
    parent = make(tmp_path / "parent.mp4", MEDIA[0][2])
    child = make(tmp_path / "child.mov", MEDIA[1][2])
    document = qelchrono.open(parent)
    [base] = [r for r in document.collect(start="00:00:03:12") if r.form == "ComponentMetadataReportback"]
    assert base.clippedStart == TICKS * 348 // 100
    # --from at the child's 24 fps; open: to the end of its 10 s.
    document.add_ingredient(child, to="0+00:00:05:00", from_="00:00:01:12")
    [ingredient] = document.ingredients
    assert ingredient.from_.start.ticks == TICKS * 3 // 2
    assert ingredient.from_.duration.ticks == TICKS * 17 // 2
    assert ingredient.to.duration.ticks == TICKS * 5
    with pytest.raises(ValueError, match="@25"):
        qelchrono.open(document.to_xmp().encode()).collect(start="00:00:03:12")


def test_json_views_agree_with_the_document(sample, tool):
    document = qelchrono.open(sample)
    tracks = json_lines(tool("tracks", sample, "--format", "json"))
    assert [(t["name"], t["rate"], t["markers"]) for t in tracks] == [
        (t.name, f"{t.rate.numerator}" + (f"/{t.rate.denominator}" if t.rate.denominator != 1 else ""),
         len(t.markers)) for t in document.tracks]
    assert all(t["mediaRate"] is None and t["mediaDuration"] is None for t in tracks)  # a sidecar has no clock
    listed = json_lines(tool("ingredient", "list", sample, "--format", "json"))
    assert [(i["instanceID"], i["from"]["start"], i["from"]["duration"], i["partMapping"]) for i in listed] == [
        (i.instance_id, i.from_.start.ticks, i.from_.duration.ticks, i.part_mapping) for i in document.ingredients]
    tree = json.loads(tool("tree", sample, "--format", "json"))
    assert (tree["instanceID"], tree["title"]) == (document.instance_id, document.title)
    # The records and titles of the text tree, in its order.
    text = tool("tree", sample).splitlines()
    assert [r["instanceID"] for r in tree["ingredients"]] == [
        line.split("InstanceID='")[1].split("'")[0] for line in text if "Ingredient[" in line]
    assert [r["title"] for r in tree["ingredients"]] == [
        line.split("title='")[1].rstrip("'") for line in text if "pantry entry: found" in line]
    assert [r["depth"] for r in tree["ingredients"]] == [1, 1, 1, 2]
    assert all(r["expanded"] and r["pantryItem"] for r in tree["ingredients"])
