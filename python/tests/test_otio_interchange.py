"""The editorial exports and imports read by the real OpenTimelineIO (0.17)
and its cmx_3600, fcpx_xml and fcp_xml adapters: every export of the sample
and of compositions with open ends, negative places, a document placed
twice, nested and overlapping clips, speed and reverse reads without error,
with every marker at the collector's time to the frame and every clip at
its place with its speed; OpenTimelineIO's rewrite of each export imports
back with the same times; the imports find the markers OpenTimelineIO finds.
"""

import json
import os
import subprocess
from fractions import Fraction
from pathlib import Path

import pytest

otio = pytest.importorskip("opentimelineio", reason="needs OpenTimelineIO (../shared/otio, built by the test setup)")

import qelchrono  # noqa: E402

TICKS = qelchrono.TICKS_PER_SECOND
SOURCE_DIR = Path(os.environ.get("QELCHRONO_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SAMPLE = SOURCE_DIR / "samples" / "sequence.xmp"
INTERCHANGE = Path(os.environ.get("QELCHRONO_INTERCHANGE_DIR", SOURCE_DIR.parent / "shared" / "interchange"))

EMPTY = ('<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
         '<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about="" '
         'xmlns:xmpMM="http://ns.adobe.com/xap/1.0/mm/" xmlns:dc="http://purl.org/dc/elements/1.1/" '
         'xmpMM:InstanceID="xmp.iid:{0}" xmpMM:DocumentID="xmp.did:{0}"><dc:title><rdf:Alt>'
         '<rdf:li xml:lang="x-default">{0}</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF>'
         '</x:xmpmeta><?xpacket end="w"?>')


def tool(*arguments):
    path = os.environ.get("QELCHRONO_TOOL")
    if not path or not Path(path).exists():
        pytest.skip("QELCHRONO_TOOL does not name the built qelchrono tool")
    result = subprocess.run([path, *map(str, arguments)], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def document(name, markers, rate=25):
    doc = qelchrono.open(EMPTY.format(name).encode())
    doc.set_markers([qelchrono.Marker(n, start=s, duration=d, type=t) for n, s, d, t in markers], rate=rate)
    return doc


def media(name):
    """A child with markers every second from 0 to 29 s (types alternate)."""
    return document(name, [(f"{name}{s}", f"{s}s", "1s" if s % 3 == 0 else 0, "Cue" if s % 2 else "Comment")
                           for s in range(30)])


def compositions(folder):
    """name -> path of an XMP composition."""
    made = {"sample": SAMPLE}

    def save(name, top):
        path = folder / f"{name}.xmp"
        top.save(str(path))
        made[name] = path

    a = media("A")
    top = document("OpenEnds", [("start", "0s", 0, "Chapter"), ("open", "1s", qelchrono.Time.UNSPECIFIED, "Chapter")])
    top.add_ingredient(a, to="2s", from_="4s")  # open on both sides
    save("open-ends", top)

    top = document("Negative", [("t", "1s", 0, "Chapter")])
    top.add_ingredient(a, to=("-2s", "5s"), from_=("10s", "5s"))
    save("negative", top)

    top = document("Twice", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "4s"), from_=("2s", "4s"))
    top.add_ingredient(a, to=("10s", "4s"), from_=("10s", "2s"), reversed=True)
    save("twice", top)

    b = document("B", [("b1", "1s", 0, "Comment")])
    b.add_ingredient(media("C"), to=("18s", "8s"), from_=("0s", "8s"))
    top = document("Nested", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(b, to=("14s", "8s"), from_=("0s", "22s"))  # B's 0..22 s at 2.75x
    top.add_ingredient(b, to=("0s", "8s"), from_=("16s", "8s"))   # B's 16..24 s: C from 18 s
    save("nested", top)

    top = document("Overlap", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "6s"), from_=("0s", "6s"))
    top.add_ingredient(media("D"), to=("4s", "6s"), from_=("1s", "6s"))
    top.add_ingredient(media("E"), to=("5s", "2s"), from_=("3s", "2s"))
    save("overlap", top)

    top = document("Speed", [("t", "0s", 0, "Chapter")])
    top.add_ingredient(a, to=("0s", "5s"), from_=("0s", "10s"))                   # 2x
    top.add_ingredient(media("F"), to=("5s", "4s"), from_=("6s", "4s"), reversed=True)  # reverse
    top.add_ingredient(media("G"), to=("9s", "8s"), from_=("2s", "4s"), reversed=True)  # 0.5x reverse
    save("speed", top)
    return made


@pytest.fixture(scope="module")
def cases(tmp_path_factory):
    return compositions(tmp_path_factory.mktemp("compositions"))


def collected(path):
    """The collector's markers: (name, span start in ticks)."""
    out = []
    for line in tool("collect", path, "--format", "json").splitlines():
        record = json.loads(line)
        if record["form"] != "MarkerReportback":
            continue
        start, duration = record["clippedStart"], record["clippedDuration"]
        if duration < 0 and duration != -(2 ** 63 - 1):
            start += duration
        out.append((record["name"], start))
    return out


def otio_markers(timeline):
    """Every marker of the timeline on its tracks' time: (name, ticks)."""
    stack = timeline.tracks
    found = []
    for holder in [stack] + list(stack.find_children()):
        for marker in getattr(holder, "markers", []):
            marked = marker.marked_range
            if holder is not stack:
                marked = holder.transformed_time_range(marked, stack)
            found.append((marker.name, round(marked.start_time.to_seconds() * TICKS)))
    return found


def timeline_of(result):
    if isinstance(result, otio.schema.Timeline):
        return result
    timelines = [item for item in result.find_children() if isinstance(item, otio.schema.Timeline)] \
        if hasattr(result, "find_children") else []
    if not timelines:
        timelines = [item for item in result if isinstance(item, otio.schema.Timeline)]
    assert timelines, "no timeline"
    return timelines[0]


FORMATS = [
    # tool format, file name, adapter, its arguments, one frame in ticks (0: exact), reads markers on gaps
    ("otio", "x.otio", "otio_json", {}, 0, True),
    ("edl", "x.edl", "cmx_3600", {"rate": 25}, TICKS // 25, True),
    ("fcpxml", "x.fcpxml", "fcpx_xml", {}, TICKS // 25, False),
    ("fcp7", "x.xml", "fcp_xml", {}, TICKS // 25, True),
]


def export(path, format_name, folder, file_name, *extra):
    out = folder / file_name
    out.write_text(tool("collect", path, "--format", format_name, *extra))
    return out


def assert_markers_at_collected_times(found, expected, frame, complete):
    expected_by_name = {}
    for name, ticks in expected:
        expected_by_name.setdefault(name.upper(), []).append(ticks)
    for name, ticks in found:
        candidates = expected_by_name.get(name.upper())
        assert candidates, f"marker {name!r} is no collected marker"
        best = min(candidates, key=lambda t: abs(t - ticks))
        # To the frame: the frame that holds the collected time.
        assert 0 <= best - ticks < max(frame, 1) if frame else best == ticks, (name, ticks, best)
    if complete:
        assert sorted(n.upper() for n, _ in found) == sorted(n.upper() for n, _ in expected)


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
@pytest.mark.parametrize("case", ["sample", "open-ends", "negative", "twice", "nested", "overlap", "speed"])
def test_exports_read_in_opentimelineio_with_markers_at_collected_times(
        cases, tmp_path, case, format_name, file_name, adapter, arguments, frame, gaps):
    path = cases[case]
    exported = export(path, format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    # Nothing lasts past the composition: no open end written as a huge length.
    assert timeline.duration().to_seconds() < 3600
    expected = collected(path)
    assert_markers_at_collected_times(otio_markers(timeline), expected, frame, gaps)


# Each case's clips placed in the top document: (place, length, speed; negative backwards), seconds.
TOP_CLIPS = {
    "sample": [(0, 8, -1), (8, 20, 0.5), (28, 20, 1), (36, 6, 1)],
    "open-ends": [(2, 25, 1)],  # open: to the last finite end (A29 at 27 s)
    "negative": [(0, 3, 1)],    # -2 .. 3 s: what lies from 0 on
    "twice": [(0, 4, 1), (10, 4, -0.5)],
    "nested": [(0, 8, 1), (14, 8, 2.75)],
    "overlap": [(0, 6, 1), (4, 6, 1), (5, 2, 1)],
    "speed": [(0, 5, 2), (5, 4, -1), (9, 8, -0.5)],
}


def _speed_of(clip):
    for effect in clip.effects:
        if isinstance(effect, otio.schema.LinearTimeWarp):
            return effect.time_scalar
        if effect.name == "Time Remap":  # fcp_xml keeps the filter's parameters as metadata
            text = json.dumps(otio.core.serialize_json_to_string(effect.metadata))
            values = {}
            for parameter in json.loads(json.loads(text)).get("fcp_xml", {}).get("parameter", []):
                values[parameter.get("parameterid")] = parameter.get("value")
            speed = float(values.get("speed", 100)) / 100
            return -speed if values.get("reverse") == "TRUE" else speed
    return 1.0


def otio_clips(timeline):
    """(name, place s, length s, speed) of every clip, on the tracks' time."""
    stack = timeline.tracks
    out = []
    for clip in stack.find_clips():
        placed = clip.transformed_time_range(clip.trimmed_range(), stack)
        out.append((clip.name, placed.start_time.to_seconds(), placed.duration.to_seconds(), _speed_of(clip)))
    return out


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
@pytest.mark.parametrize("case", sorted(TOP_CLIPS))
def test_exports_place_every_clip_with_its_speed(cases, tmp_path, case, format_name, file_name, adapter, arguments,
                                                 frame, gaps):
    exported = export(cases[case], format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    clips = [c for c in otio_clips(timeline) if c[0] not in ("", None) and c[2] > 0]
    tolerance = 1 / 25 + 1e-9
    expected = TOP_CLIPS[case]
    for place, length, speed in expected:
        matches = [c for c in clips if abs(c[1] - place) < tolerance and abs(c[2] - length) < tolerance]
        if format_name == "edl" and not matches:
            continue  # on another EDL track (checked below)
        assert matches, f"no clip at {place}+{length} s in {clips}"
        if adapter != "fcpx_xml":  # fcpx_xml reads no timeMap
            assert any(abs(c[3] - speed) < 1e-6 for c in matches), (place, speed, matches)
    # Nothing runs past the parent clip or the top line; nested clips lie
    # inside a clip of the top document.
    end = max(p + n for p, n, _ in expected)
    for name, place, length, _ in clips:
        assert place >= -1e-9 and place + length <= end + tolerance, (name, place, length)


@pytest.mark.parametrize("format_name,file_name,adapter", [("otio", "x.otio", "otio_json"), ("fcp7", "x.xml", "fcp_xml"),
                                                           ("fcpxml", "x.fcpxml", "fcpx_xml")])
def test_nested_clips_stay_inside_their_parent_clip(cases, tmp_path, format_name, file_name, adapter):
    exported = export(cases["nested"], format_name, tmp_path, file_name)
    clips = otio_clips(timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter)))
    parents = [(p, p + n) for name, p, n, _ in clips if name == "B"]
    children = [(p, p + n) for name, p, n, _ in clips if name == "C"]
    assert len(parents) == 2 and len(children) == 2
    tolerance = 1 / 25 + 1e-9
    for start, end in children:
        assert any(ps - tolerance <= start and end <= pe + tolerance for ps, pe in parents), (start, end, parents)
    # C from B's 18 s: in B at 0..8 s from B's 16 s, from 2 s to its parent's end at 8 s; in B at 14..22 s
    # (B's 0..22 s at 2.75x), from 14 + 18 / 2.75 s to 22 s.
    for (start, end), (want_start, want_end) in zip(sorted(children), [(2.0, 8.0), (14 + 18 / 2.75, 22.0)]):
        assert abs(start - want_start) < tolerance and abs(end - want_end) < tolerance, (start, end)


def test_edl_writes_one_list_per_track_where_clips_overlap(cases, tmp_path):
    seen = []
    for track in (1, 2, 3):
        edl = export(cases["overlap"], "edl", tmp_path, f"t{track}.edl", "--track", track)
        timeline = otio.adapters.read_from_file(str(edl), adapter_name="cmx_3600", rate=25)
        seen += [(round(p, 3), round(n, 3)) for name, p, n, _ in otio_clips(timeline) if n > 0 and name != "BL"]
    assert sorted(set(seen) & {(0, 6), (4, 6), (5, 2)}) == [(0, 6), (4, 6), (5, 2)]
    path = os.environ["QELCHRONO_TOOL"]
    result = subprocess.run([path, "collect", str(cases["overlap"]), "--format", "edl", "--track", "4"],
                            capture_output=True, text=True)
    assert result.returncode == 1 and "3 EDL tracks" in result.stderr
    result = subprocess.run([path, "collect", str(cases["overlap"]), "--format", "edl"], capture_output=True, text=True)
    assert result.returncode == 0 and "need 3 EDL tracks; this list is track 1" in result.stderr


def test_drop_frame_edl_locators_read_in_opentimelineio(cases, tmp_path):
    edl = export(cases["speed"], "edl", tmp_path, "df.edl", "--rate", "30000/1001")
    text = edl.read_text()
    assert "FCM: DROP FRAME" in text and ";" in text.split("\n")[3]
    timeline = otio.adapters.read_from_file(str(edl), adapter_name="cmx_3600", rate=30000 / 1001)
    assert_markers_at_collected_times(otio_markers(timeline), collected(cases["speed"]), TICKS * 1001 // 30000 + 1,
                                      True)


@pytest.mark.parametrize("format_name,file_name,adapter,arguments,frame,gaps", FORMATS,
                         ids=[f[0] for f in FORMATS])
def test_types_are_kept(cases, tmp_path, format_name, file_name, adapter, arguments, frame, gaps):
    exported = export(cases["overlap"], format_name, tmp_path, file_name, "--types", "Cue")
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    cues = [(n, t) for n, t in collected(cases["overlap"]) if n[1:].isdigit() and int(n[1:]) % 2 == 1]
    found = otio_markers(timeline)
    assert found
    assert_markers_at_collected_times(found, cues, frame, gaps)


REWRITES = [pytest.param(case, *f, id=f"{case}-{f[0]}",
                         marks=[pytest.mark.xfail(strict=True, reason="cmx_3600's writer puts a 0.5x reversed clip's "
                                                  "source out at in + duration / scalar, before 00:00:00:00")]
                         if (case, f[0]) == ("speed", "edl") else [])
            for case in ("sample", "twice", "speed") for f in FORMATS]


@pytest.mark.parametrize("case,format_name,file_name,adapter,arguments,frame,gaps", REWRITES)
def test_opentimelineio_rewrite_imports_back_with_the_same_times(
        cases, tmp_path, case, format_name, file_name, adapter, arguments, frame, gaps):
    exported = export(cases[case], format_name, tmp_path, file_name)
    timeline = timeline_of(otio.adapters.read_from_file(str(exported), adapter_name=adapter, **arguments))
    rewritten = tmp_path / ("rewritten-" + file_name)
    otio.adapters.write_to_file(timeline, str(rewritten), adapter_name=adapter)
    back = imported(rewritten, tmp_path, "--allow-empty")  # fcpx_xml keeps no marker of a retimed clip
    # What OpenTimelineIO keeps of the markers, at the collector's times.
    assert_markers_at_collected_times(back, collected(cases[case]), frame, gaps)
    assert sorted(n.upper() for n, _ in back) == sorted(n.upper() for n, _ in otio_markers(timeline))


def imported(path, folder, *extra):
    """Our import of an interchange file: (name, start ticks) of each marker."""
    out = folder / "imported.xmp"
    tool("markers", "set", SAMPLE, "--from", path, "-o", out, *extra)
    return [(m["name"], m["startTime"]) for m in map(json.loads, tool("markers", out, "--format", "json").splitlines())
            if "name" in m]


COMPOUND_FCPXML = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.9">
  <resources>
    <format id="r1" frameDuration="1/25s"/>
    <asset id="r2" name="a" start="0s" duration="100s" hasVideo="1" format="r1"/>
    <media id="r3" name="Compound">
      <sequence format="r1" duration="20s">
        <spine>
          <asset-clip ref="r2" offset="0s" name="inner" start="10s" duration="20s" format="r1">
            <marker start="12s" duration="1/25s" value="inside compound" completed="1"/>
          </asset-clip>
        </spine>
      </sequence>
    </media>
  </resources>
  <library>
    <event name="E">
      <project name="P">
        <sequence format="r1" duration="30s" tcStart="0s">
          <spine>
            <asset-clip ref="r2" offset="0s" name="first" start="40s" duration="10s" format="r1">
              <marker start="41s" duration="1/25s" value="on first"/>
            </asset-clip>
            <ref-clip ref="r3" offset="10s" name="Compound" start="5s" duration="10s">
              <marker start="6s" duration="1/25s" value="on the ref-clip"/>
            </ref-clip>
          </spine>
        </sequence>
      </project>
    </event>
  </library>
</fcpxml>
"""

RESOLVE_EDL = """TITLE: Timeline 1
FCM: NON-DROP FRAME

001  001      V     C        01:00:00:00 01:00:05:00 01:00:00:00 01:00:05:00
* FROM CLIP NAME:  clip1.mov
* LOC: 01:00:02:00 RED     loc in clip
 |C:ResolveColorBlue |M:Marker 1 |D:1

002  001      V     C        01:00:10:00 01:00:12:00 01:00:05:00 01:00:07:00
* LOC: 01:00:11:00 GREEN   second loc
 |C:ResolveColorGreen |M:Second | with bar |D:12
"""


def infinite_otio(path):
    """An OpenTimelineIO file with Inf, -Infinity and NaN, as OpenTimelineIO writes them."""
    timeline = otio.schema.Timeline(name="inf")
    track = otio.schema.Track()
    timeline.tracks.append(track)
    clip = otio.schema.Clip(name="c", source_range=otio.opentime.TimeRange(
        otio.opentime.RationalTime(10, 24), otio.opentime.RationalTime(48, 24)))
    clip.metadata["numbers"] = {"inf": float("inf"), "ninf": float("-inf"), "nan": float("nan")}
    clip.markers.append(otio.schema.Marker(name="open", marked_range=otio.opentime.TimeRange(
        otio.opentime.RationalTime(20, 24), otio.opentime.RationalTime(float("inf"), 24))))
    clip.markers.append(otio.schema.Marker(name="plain", marked_range=otio.opentime.TimeRange(
        otio.opentime.RationalTime(30, 24), otio.opentime.RationalTime(2, 24))))
    track.append(clip)
    otio.adapters.write_to_file(timeline, str(path))
    text = path.read_text()
    assert "Infinity" in text and "NaN" in text
    return path


def interchange_files(folder):
    """(file, adapter, its arguments, our extra arguments) of files OpenTimelineIO reads."""
    files = []
    for name, adapter, arguments in [("sequence.otio", "otio_json", {}), ("sequence-clip-markers.otio", "otio_json", {}),
                                     ("sequence.edl", "cmx_3600", {"rate": 25}),
                                     ("sequence.fcpxml", "fcpx_xml", {})]:
        if (INTERCHANGE / name).exists():
            files.append((INTERCHANGE / name, adapter, arguments, ()))
    (folder / "compound.fcpxml").write_text(COMPOUND_FCPXML)
    files.append((folder / "compound.fcpxml", "fcpx_xml", {}, ()))
    (folder / "resolve.edl").write_text(RESOLVE_EDL)
    files.append((folder / "resolve.edl", "cmx_3600", {"rate": 24}, ("--rate", "24")))
    files.append((infinite_otio(folder / "inf.otio"), "otio_json", {}, ()))
    if (INTERCHANGE / "sequence-clip-markers.otio").exists():
        # fcp_xml writes a marker's value as a frame count of its clip: at
        # the clip's rate, the file holds the marker's own time.
        timeline = otio.adapters.read_from_file(str(INTERCHANGE / "sequence-clip-markers.otio"))
        for clip in timeline.find_clips():
            for marker in clip.markers:
                start = marker.marked_range.start_time.rescaled_to(25)
                marker.marked_range = otio.opentime.TimeRange(
                    otio.opentime.RationalTime(round(start.value), 25),
                    otio.opentime.RationalTime(round(marker.marked_range.duration.rescaled_to(25).value), 25))
        timeline.tracks.markers.append(otio.schema.Marker(name="on the sequence", marked_range=otio.opentime.TimeRange(
            otio.opentime.RationalTime(30, 25), otio.opentime.RationalTime(5, 25))))
        otio.adapters.write_to_file(timeline, str(folder / "written-fcp7.xml"), adapter_name="fcp_xml")
        files.append((folder / "written-fcp7.xml", "fcp_xml", {}, ()))
    return files


def test_imports_find_the_markers_opentimelineio_finds(tmp_path):
    files = interchange_files(tmp_path)
    assert len(files) >= 3
    for path, adapter, arguments, extra in files:
        timeline = timeline_of(otio.adapters.read_from_file(str(path), adapter_name=adapter, **arguments))
        theirs = sorted((n.upper(), t) for n, t in otio_markers(timeline))
        ours = sorted((n.upper(), t) for n, t in imported(path, tmp_path, *extra))
        if path.name == "resolve.edl":
            # OpenTimelineIO reads no Resolve marker lines: ours has them too,
            # each at its event's record in (01:00:00:00 and 01:00:05:00).
            resolve = [m for m in ours if m[0] in ("MARKER 1", "SECOND | WITH BAR")]
            assert resolve == [("MARKER 1", 3600 * TICKS), ("SECOND | WITH BAR", 3605 * TICKS)]
            ours = [m for m in ours if m not in resolve]
        if path.name == "compound.fcpxml":
            # fcpx_xml also lists a ref-clip's markers once more for every
            # clip inside it: the same markers, at the same times.
            theirs = sorted(set(theirs))
        # fcpx_xml counts whole frames of the sequence's format; the others
        # read the times as written.
        slack = TICKS // 25 if adapter == "fcpx_xml" else 0
        assert [n for n, _ in ours] == [n for n, _ in theirs], path.name
        for (name, mine), (_, other) in zip(ours, theirs):
            assert abs(mine - other) <= slack, (path.name, name, mine, other)


def test_fcp7_marker_times_no_xmp_time_holds_are_refused(tmp_path):
    """The reference FCP 7 file holds fcp_xml's tick counts of the markers'
    own rate as frame counts of the clip: OpenTimelineIO reads them as
    about 10^10 s, past any XMP time, so the file is refused at the first."""
    if not (INTERCHANGE / "sequence-fcp7.xml").exists():
        pytest.skip("needs ../shared/interchange/sequence-fcp7.xml")
    timeline = timeline_of(otio.adapters.read_from_file(str(INTERCHANGE / "sequence-fcp7.xml"), adapter_name="fcp_xml"))
    assert max(t for _, t in otio_markers(timeline)) > 2 ** 63
    path = os.environ["QELCHRONO_TOOL"]
    result = subprocess.run([path, "markers", "set", SAMPLE, "--from", INTERCHANGE / "sequence-fcp7.xml", "-o",
                             tmp_path / "out.xmp"], capture_output=True, text=True)
    assert result.returncode == 2 and "time out of range" in result.stderr and "line " in result.stderr
    assert not (tmp_path / "out.xmp").exists()


def test_edl_rate_and_the_note_for_lengths_that_disagree(tmp_path):
    edl = tmp_path / "x.edl"
    edl.write_text("TITLE: x\n\n001  AX V C 00:00:00:00 00:00:02:00 00:00:00:00 00:00:01:00\n"
                   "* LOC: 00:00:00:12 RED a\n")
    out = tmp_path / "out.xmp"
    path = os.environ["QELCHRONO_TOOL"]
    result = subprocess.run([path, "markers", "set", SAMPLE, "--from", edl, "--rate", "24", "-o", out],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert "note" in result.stderr and "line 3" in result.stderr and "48 frames" in result.stderr
    markers = [json.loads(line) for line in tool("markers", out, "--format", "json").splitlines()]
    assert [m["startTime"] for m in markers if m.get("name") == "a"] == [TICKS // 2]  # 12 frames at 24


def test_fcpxml_bundle_is_read_through_its_info_file(tmp_path):
    bundle = tmp_path / "project.fcpxmld"
    bundle.mkdir()
    (bundle / "Info.fcpxml").write_text(COMPOUND_FCPXML)
    assert sorted(imported(bundle, tmp_path)) == sorted(imported(tmp_path / "c.fcpxml", tmp_path)
                                                        if (tmp_path / "c.fcpxml").write_text(COMPOUND_FCPXML) else [])


def test_collect_table_details_name_each_placements_own_parts(cases):
    rows = [line for line in tool("collect", cases["twice"]).splitlines() if "ComponentMetadata" in line]
    assert len(rows) == 2
    assert "from 2.000s+4.000s  to 0.000s+4.000s" in rows[0]
    assert "linear-reversed  from 10.000s+2.000s  to 10.000s+4.000s  speed 0.5x" in rows[1]
