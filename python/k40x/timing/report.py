"""The timing report of a ramp or a play: updates, missed deadlines, lateness."""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import Any

from .schedule import RunResult

__all__ = ["Lateness", "TimingReport"]


def _us(ns: int) -> float:
    """Microseconds to a tenth, halves away from zero, as the k40x tool gives them."""
    return math.floor(ns / 100.0 + 0.5) / 10.0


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

    @classmethod
    def of_run(cls, run: RunResult, hz: float, realtime: bool) -> TimingReport:
        summary = run.lateness
        lateness = Lateness(_us(summary.min_ns), _us(summary.median_ns), _us(summary.p99_ns),
                            _us(summary.max_ns))
        return cls(summary.count, run.missed_deadlines, hz, realtime, run.stopped, lateness)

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
        }

    def __str__(self) -> str:
        """One line, as the tool's text report without its "k40x: ramp: " prefix."""
        late = self.lateness_us
        return (f"{self.updates} updates at {self.hz:g} Hz{' (real time)' if self.realtime else ''}, "
                f"{self.missed_deadlines} missed deadlines, lateness min {late.min:.1f} us, "
                f"median {late.median:.1f} us, p99 {late.p99:.1f} us, max {late.max:.1f} us"
                f"{', stopped by Ctrl-C' if self.stopped else ''}")
