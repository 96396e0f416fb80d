"""The container's own chapters from Python: doc.chapters reads what ffprobe
reads; set_markers(..., native_chapters=True) writes them with the XMP."""

import json
import shutil
import subprocess
from fractions import Fraction

import pytest

import qelchrono

CHAPTERS = ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Intro\n" \
           "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=2000\ntitle=Caf\u00e9\n"


@pytest.fixture
def media(tmp_path):
    if shutil.which("ffmpeg") is None or shutil.which("ffprobe") is None:
        pytest.skip("needs ffmpeg and ffprobe")

    def make(extension, arguments, chapters=True):
        path = tmp_path / f"clip{extension}"
        meta = tmp_path / "chapters.txt"
        meta.write_text(CHAPTERS, encoding="utf-8")
        command = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                   "testsrc=size=64x48:rate=25:duration=2", "-f", "lavfi", "-i", "sine=frequency=440:duration=2"]
        command += ["-i", str(meta), "-map_chapters", "2"] if chapters else ["-map_chapters", "-1"]
        subprocess.run(command + arguments + [str(path)], check=True)
        return path

    return make


def probe(path):
    output = subprocess.run(["ffprobe", "-v", "error", "-show_chapters", "-of", "json", str(path)],
                            capture_output=True, text=True, check=True).stdout
    result = []
    for chapter in json.loads(output)["chapters"]:
        num, den = map(int, chapter["time_base"].split("/"))
        result.append((Fraction(chapter["start"] * num, den), Fraction(chapter["end"] * num, den),
                       chapter.get("tags", {}).get("title", "")))
    return result


KINDS = [(".mp3", ["-map", "1:a", "-c:a", "libmp3lame"]),
         (".m4a", ["-map", "1:a", "-c:a", "aac"]),
         (".mov", ["-map", "0:v", "-map", "1:a", "-c:v", "mpeg4", "-c:a", "pcm_s16le", "-shortest"])]


@pytest.mark.parametrize("extension,arguments", KINDS)
def test_chapters_read_and_written(media, extension, arguments):
    clip = media(extension, arguments)
    document = qelchrono.open(clip)
    assert [tuple(c) for c in document.chapters] == probe(clip)
    assert document.chapters[1] == qelchrono.Chapter(Fraction(1, 2), Fraction(2), "Caf\u00e9")

    document.set_markers([qelchrono.Marker("One", start=0, type="Chapter"),
                          qelchrono.Marker("Two \u2713", start=Fraction(6, 5), type="Chapter"),
                          qelchrono.Marker("A note", start=1, type="Comment")], native_chapters=True)
    document.save()
    again = qelchrono.open(clip)
    end = again.chapters[-1].end
    assert [tuple(c) for c in again.chapters] == probe(clip) == [(0, Fraction(6, 5), "One"),
                                                                 (Fraction(6, 5), end, "Two \u2713")]
    assert abs(end - 2) < Fraction(1, 10)  # the media's end
    assert sorted(m.name for m in again.markers) == ["A note", "One", "Two \u2713"]

    # Without the flag a save leaves the container's chapters alone.
    again.set_markers([qelchrono.Marker("Only XMP", start=0, type="Chapter")])
    again.save()
    assert [c.title for c in qelchrono.open(clip).chapters] == ["One", "Two \u2713"]


def test_chapters_need_a_container_that_holds_them(media, tmp_path):
    clip = media(".mp4", ["-map", "0:v", "-c:v", "mpeg4"], chapters=False)
    document = qelchrono.open(clip)
    assert document.chapters == []
    document.set_markers([qelchrono.Marker("Start", start=0, type="Chapter")], native_chapters=True)
    with pytest.raises(ValueError, match="native chapters go into a media file"):
        document.save(tmp_path / "clip.xmp")
    assert not (tmp_path / "clip.xmp").exists()
    document.save(tmp_path / "out.mp4")
    assert [c.title for c in qelchrono.open(tmp_path / "out.mp4").chapters] == ["Start"]
    assert qelchrono.open(qelchrono.open(tmp_path / "out.mp4").to_xmp().encode()).chapters == []
