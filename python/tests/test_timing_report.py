"""The lateness summary and its report: the same figures as the k40x tool's for the same samples."""

from __future__ import annotations

import pytest

from k40x import Lateness, TimingReport
from k40x.timing.lateness import LatenessRecorder, LatenessSummary
from k40x.timing.schedule import RunResult


# Nearest-rank percentiles over buckets exact below 1024 ns and 1/1024 of a
# power of two wide above (a percentile is its bucket's floor, 2_000_000 -> 1_999_872),
# kept within min..max, which are exact; negative lateness is 0.
@pytest.mark.parametrize("samples, summary", [
    ([], LatenessSummary()),
    (list(range(100, 0, -1)), LatenessSummary(100, 1, 50, 99, 100)),
    ([-5, 7], LatenessSummary(2, 0, 0, 7, 7)),
    ([1_000_000, 1_234_567, 1_234_567, 2_000_000], LatenessSummary(4, 1_000_000, 1_233_920, 1_999_872, 2_000_000)),
    ([1_234_567], LatenessSummary(1, 1_234_567, 1_234_567, 1_234_567, 1_234_567)),  # within min..max
    ([5000] * 99 + [2_000_000], LatenessSummary(100, 5000, 5000, 5000, 2_000_000)),
])
def test_lateness_summary(samples, summary):
    recorder = LatenessRecorder()
    for sample in samples:
        recorder.add(sample)
    assert recorder.summary() == summary


@pytest.mark.parametrize("ns, us", [(0, 0.0), (1049, 1.0), (1050, 1.1), (123_456_789, 123456.8)])
def test_report_gives_microseconds_to_a_tenth_halves_up(ns, us):
    run = RunResult(LatenessSummary(1, ns, ns, ns, ns), 0, False)
    assert TimingReport.of_run(run, 100.0, False).lateness_us == Lateness(us, us, us, us)


def test_report_text_and_json_shape():
    run = RunResult(LatenessSummary(11, 3100, 52_000, 80_400, 95_200), 2, True)
    report = TimingReport.of_run(run, 100.0, True)
    assert str(report) == ("11 updates at 100 Hz (real time), 2 missed deadlines, lateness min 3.1 us, "
                           "median 52.0 us, p99 80.4 us, max 95.2 us, stopped by Ctrl-C")
    assert report.to_dict() == {
        "updates": 11, "missed_deadlines": 2, "hz": 100.0, "realtime": True, "stopped": True,
        "lateness_us": {"min": 3.1, "median": 52.0, "p99": 80.4, "max": 95.2}}
