"""What ramp and play share around their updates: real-time mode, the
schedule, Ctrl-C and the report."""

from __future__ import annotations

from collections.abc import Callable

from .realtime import RealtimeMode, realtime_mode
from .report import TimingReport
from .schedule import period_for_hz, run_at_deadlines

__all__ = ["Interrupted", "run_timed"]


class Interrupted(KeyboardInterrupt):
    """Ctrl-C stopped a ramp or a play between two updates; the outputs stay as
    last written. ``report`` is the run's report, with ``stopped`` True.

    A KeyboardInterrupt, so an uncaught Ctrl-C still ends the program, showing the report.
    """

    def __init__(self, report: TimingReport) -> None:
        super().__init__(str(report))  # which ends ", stopped by Ctrl-C"
        self.report = report


def run_timed(hz: float, realtime: RealtimeMode, spin_ns: int | None, updates: int | None,
              update: Callable[[int], None], prepare: Callable[[int], bool] | None = None) -> TimingReport:
    """Runs the updates at ``hz`` in the real-time mode asked for, the last
    ``spin_ns`` before each deadline (None: a learned margin) waited out on
    the clock; returns the report, or raises Interrupted with it on Ctrl-C."""
    with realtime_mode(realtime) as granted:
        run = run_at_deadlines(period_for_hz(hz), updates, update, prepare, spin_ns)
    report = TimingReport.of_run(run, hz, granted)
    if report.stopped:
        raise Interrupted(report)
    return report
