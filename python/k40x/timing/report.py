"""The timing report of a ramp or a play: updates, missed deadlines, lateness."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass, field
from typing import Any

from .. import _native
from .schedule import RunResult

__all__ = ["Lateness", "TimingReport"]


@dataclass(frozen=True)
class Lateness:
    """How long after its deadline each update was done, in µs (to a tenth)."""

    min: float
    median: float
    p99: float
    max: float


@dataclass(frozen=True)
class TimingReport:
    """What a timed run did; the same fields as ``k40x ramp|play --stats json``."""

    updates: int  #: updates made
    missed_deadlines: int  #: deadlines slept through (those updates went out late, none was left out)
    hz: float  #: updates a second, as the schedule used them (single precision)
    realtime: bool  #: ran at real-time priority
    stopped: bool  #: Ctrl-C ended the run early
    lateness_us: Lateness  #: all 0 when no update was made
    #: "kernel" when the driver's timer kept the time: missed_deadlines are then
    #: its underruns + late ticks, and each lateness figure the upper bound of
    #: its histogram bin holding it (10, 100, 1000 or 10000 µs)
    timing: str = "process"
    underruns: int = 0  #: kernel-timed: ticks with nothing queued, which wrote nothing
    late: int = 0  #: kernel-timed: ticks written a period or more after they were due
    _counters: tuple[_native.StreamCounters, float, bool] | None = field(default=None, repr=False, compare=False)

    @classmethod
    def of_stream(cls, counters: _native.StreamCounters, hz: float, stopped: bool) -> TimingReport:
        report = _native.TimingReport()
        _native.lib().k40x_timing_report_of_stream(ctypes.byref(counters), hz, stopped, ctypes.byref(report))
        return cls(report.updates, report.missed_deadlines, report.hz, False, bool(report.stopped),
                   Lateness(*report.lateness_us), "kernel", counters.underruns, counters.late,
                   (counters, hz, stopped))

    @classmethod
    def of_run(cls, run: RunResult, hz: float, realtime: bool) -> TimingReport:
        late = run.lateness
        native = _native.RunResult(_native.LatenessSummary(late.count, late.min_ns, late.median_ns,
                                                           late.p99_ns, late.max_ns),
                                   run.missed_deadlines, run.stopped)
        report = _native.TimingReport()
        _native.lib().k40x_timing_report_of_run(ctypes.byref(native), hz, realtime, ctypes.byref(report))
        return cls(report.updates, report.missed_deadlines, report.hz, bool(report.realtime),
                   bool(report.stopped), Lateness(*report.lateness_us))

    def to_dict(self) -> dict[str, Any]:
        """The report as the tool's JSON has it: ``json.dumps(report.to_dict())``."""
        return {
            "updates": self.updates,
            "missed_deadlines": self.missed_deadlines,
            "hz": self.hz,
            "realtime": self.realtime,
            "stopped": self.stopped,
            "lateness_us": {"min": self.lateness_us.min, "median": self.lateness_us.median,
                            "p99": self.lateness_us.p99, "max": self.lateness_us.max},
        } | ({"timing": "kernel", "underruns": self.underruns, "late": self.late}
             if self.timing == "kernel" else {})

    def __str__(self) -> str:
        """One line, as the tool's text report without its "k40x: ramp: " prefix."""
        library = _native.lib()
        if self._counters is not None:
            counters, hz, stopped = self._counters
            size = library.k40x_stream_report_text(ctypes.byref(counters), hz, stopped, None, 0) + 1
            buffer = ctypes.create_string_buffer(size)
            library.k40x_stream_report_text(ctypes.byref(counters), hz, stopped, buffer, size)
            return buffer.value.decode()
        late = self.lateness_us
        report = _native.TimingReport(self.updates, self.missed_deadlines, self.hz, self.realtime,
                                      self.stopped, (ctypes.c_double * 4)(late.min, late.median,
                                                                          late.p99, late.max))
        library = _native.lib()
        size = library.k40x_timing_report_text(ctypes.byref(report), None, 0) + 1
        text = ctypes.create_string_buffer(size)
        library.k40x_timing_report_text(ctypes.byref(report), text, size)
        return text.value.decode()
