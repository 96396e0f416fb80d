"""Time values and the library's conversions under their Python names."""

from decimal import Decimal
from fractions import Fraction

import pytest

import qelchrono
from qelchrono import TICKS_PER_SECOND, Time

SECOND = TICKS_PER_SECOND


@pytest.mark.parametrize("made, ticks, rate", [
    (Time.from_seconds(Fraction(3, 2)), 3 * SECOND // 2, None),
    (Time.from_seconds(Decimal("0.04")), SECOND // 25, None),
    (Time.from_seconds(-2), -2 * SECOND, None),
    (Time.from_seconds(Fraction(1, 3 * SECOND)), 0, None),          # a third of a tick rounds to 0
    (Time.from_seconds(Fraction(1, 2 * SECOND)), 1, None),          # half a tick: away from zero
    (Time.from_frames(30, "30000/1001"), 1001 * SECOND // 1000, Fraction(30000, 1001)),
    (Time.from_frames(25, 29.97), 25 * 1001 * SECOND // 30000, Fraction(30000, 1001)),
    (Time.from_timecode("00:01:00;02", "29.97"), 1800 * 1001 * SECOND // 30000, Fraction(30000, 1001)),
    (Time.parse("00:00:01:05@25"), 30 * SECOND // 25, Fraction(25)),
    (Time.parse("-1.5s"), -3 * SECOND // 2, None),
    (Time.parse("123t"), 123, None),
    (Time.parse("max"), qelchrono.TIME_UNSPECIFIED, None),
])
def test_time_construction(made, ticks, rate):
    assert made.ticks == ticks
    assert made.rate == rate


def test_time_views_are_exact():
    time = Time.from_frames(1001, (30000, 1001))
    assert time.seconds == Fraction(1001 * 1001, 30000)
    assert time.frames() == 1001 and time.frames(25) == Fraction(1001 * 1001 * 25, 30000)
    assert time.timecode() == "00:00:33;11"
    assert Time.from_seconds(Fraction(7, 2)).timecode(25) == "00:00:03:13"  # 87.5 frames round up
    assert Time.from_seconds(Fraction(7, 2)).timecode() == "00:00:03.500"
    assert Time(5) + Time(7) == Time(12) and Time(5) - Time(7) < Time(0) and -Time(3) == Time(-3)
    assert len({Time(1), Time(1, 25)}) == 1
    with pytest.raises(ValueError):
        Time.UNSPECIFIED.seconds
    with pytest.raises(ValueError):
        Time(2**63 - 2) + Time(2)
    with pytest.raises(ValueError, match="no rate"):
        Time(5).frames()


def test_library_conversions():
    assert qelchrono.external_time_to_ticks("30f30000s1001") == (1001 * SECOND // 1000, (30000, 1001))
    assert qelchrono.external_time_to_ticks("50", (25, 1)) == (2 * SECOND, (25, 1))
    assert qelchrono.external_time_to_ticks("maximum") == (qelchrono.TIME_UNSPECIFIED, (1, 1))
    assert qelchrono.ticks_to_external_time(2 * SECOND, (25, 1)) == "50f25"
    assert qelchrono.ticks_to_external_time(2 * SECOND, (25, 1), with_rate=False) == "50"
    assert qelchrono.frame_rate_string(30000, 1001) == "f30000s1001"
    assert qelchrono.parse_frame_rate_string("f30000s1001") == (30000, 1001)
    assert qelchrono.part_string(SECOND, 2 * SECOND) == "time:1d2"
    path, stretch = qelchrono.parse_part("/clips/a.mov/time:25f25d50f25")
    assert path == "/clips/a.mov" and stretch == (Time(SECOND), Time(2 * SECOND))
    assert stretch.start.rate == 25 and stretch.end == Time(3 * SECOND)
    assert qelchrono.ticks_to_seconds(SECOND // 4) == 0.25
    assert qelchrono.create_id("xmp.iid:").startswith("xmp.iid:")
    assert qelchrono.parse_collect_options("base-markers,dag") == (
        qelchrono.COLLECT_BASE_DOCUMENT_MARKERS | qelchrono.COLLECT_DAG)
