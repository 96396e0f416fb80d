"""Bad arguments raise TypeError or ValueError (never a crash); toolkit errors raise XMPError."""

import pytest

import qelchrono
from qelchrono import Marker, Time

HUGE = 2**70
SURROGATE = "bad \ud800 text"


@pytest.fixture(scope="module")
def document(sample):
    return qelchrono.open(sample)


CASES = [
    # open
    (TypeError, lambda d: qelchrono.open(None)),
    (TypeError, lambda d: qelchrono.open(42)),
    (ValueError, lambda d: qelchrono.open("")),
    (ValueError, lambda d: qelchrono.open("a\0b")),
    (ValueError, lambda d: qelchrono.open(b"")),
    (ValueError, lambda d: qelchrono.open(b"\0" * 1000)),
    (FileNotFoundError, lambda d: qelchrono.open("/no/such/" + "\udcff")),
    (IsADirectoryError, lambda d: qelchrono.open("/")),
    # collect
    (TypeError, lambda d: d.collect(start=None)),
    (TypeError, lambda d: d.collect(start=[1])),
    (ValueError, lambda d: d.collect(start=HUGE)),
    (ValueError, lambda d: d.collect(start="bogus")),
    (ValueError, lambda d: d.collect(start="max")),
    (ValueError, lambda d: d.collect(start=SURROGATE)),
    (ValueError, lambda d: d.collect(duration=float("nan"))),
    (ValueError, lambda d: d.collect(duration=float("inf"))),
    (ValueError, lambda d: d.collect(options=0x80)),
    (ValueError, lambda d: d.collect(options=-1)),
    (ValueError, lambda d: d.collect(options="no-such-option")),
    (TypeError, lambda d: d.collect(options=1.5)),
    (TypeError, lambda d: d.collect(types="Chapter")),
    (TypeError, lambda d: d.collect(types=[None])),
    (ValueError, lambda d: d.collect(types=[SURROGATE])),
    # markers
    (TypeError, lambda d: d.set_markers(None)),
    (TypeError, lambda d: d.set_markers("Intro")),
    (TypeError, lambda d: d.set_markers([42])),
    (TypeError, lambda d: d.set_markers([{"nme": "typo"}])),
    (TypeError, lambda d: d.set_markers([Marker(name=None)])),
    (ValueError, lambda d: d.set_markers([Marker(name=SURROGATE)])),
    (ValueError, lambda d: d.set_markers([Marker(comment="cut\0here")])),
    (ValueError, lambda d: d.set_markers([Marker(duration=-1)])),
    (TypeError, lambda d: d.set_markers([Marker(cue_points=[("only key",)])])),
    (ValueError, lambda d: d.set_markers([], rate=0)),
    (ValueError, lambda d: d.set_markers([], rate="fast")),
    (ValueError, lambda d: d.set_markers([], rate=(25, 0))),
    (ValueError, lambda d: d.set_markers([], rate=HUGE)),
    (TypeError, lambda d: d.set_markers([], rate=True)),
    (ValueError, lambda d: Marker(start=HUGE)),
    # ingredients
    (TypeError, lambda d: d.add_ingredient(None, to=0)),
    (TypeError, lambda d: d.add_ingredient(d, to=None)),
    (TypeError, lambda d: d.add_ingredient(d, to=(1, 2, 3))),
    (ValueError, lambda d: d.add_ingredient(d, to="soon")),
    (TypeError, lambda d: d.add_ingredient(d, to=0, reversed="yes")),
    (ValueError, lambda d: d.remove_ingredient(HUGE)),
    (TypeError, lambda d: d.remove_ingredient("1")),
    (IndexError, lambda d: d.remove_ingredient(99)),
    (IndexError, lambda d: d.remove_ingredient(-99)),
    (TypeError, lambda d: d.save(42)),
    (ValueError, lambda d: d.save("out\0.xmp")),
    # times and conversions
    (ValueError, lambda d: Time(2**63)),
    (TypeError, lambda d: Time("5")),
    (TypeError, lambda d: Time.parse(None)),
    (ValueError, lambda d: Time.from_frames(1, 0)),
    (ValueError, lambda d: Time.from_frames(HUGE, 1)),
    (ValueError, lambda d: Time.from_timecode("1:2:3", 25)),
    (TypeError, lambda d: qelchrono.external_time_to_ticks(None)),
    (ValueError, lambda d: qelchrono.ticks_to_external_time(HUGE)),
    (TypeError, lambda d: qelchrono.ticks_to_external_time(1, rate=25)),
    (ValueError, lambda d: qelchrono.part_string(0, path=SURROGATE)),
    # the core itself refuses what its Python front would have caught
    (TypeError, lambda d: qelchrono._core.DocumentCore.open_file(None)),
    (TypeError, lambda d: qelchrono._core.parse_time(SURROGATE)),
    (TypeError, lambda d: qelchrono._core.ticks_to_seconds(HUGE)),
    (ValueError, lambda d: d._core.collect(0, 0, 0x80, None)),
]


@pytest.mark.parametrize("expected, call", CASES)
def test_bad_arguments_raise(document, expected, call):
    with pytest.raises(expected):
        call(document)


def test_document_is_unchanged_by_refused_edits(document, sample):
    assert document.to_xmp() == qelchrono.open(sample).to_xmp()


def test_toolkit_errors_are_xmp_errors():
    with pytest.raises(qelchrono.XMPError) as raised:
        qelchrono.open(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF')
    assert raised.value.id == 201 and "XML" in raised.value.message
    assert str(raised.value).endswith("(XMP_Error 201)")
