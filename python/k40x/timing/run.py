"""What ramp and play share around their updates: real-time mode, the
schedule, Ctrl-C and the report."""

from __future__ import annotations

import sys
from collections.abc import Callable
from types import TracebackType
from typing import NoReturn

from .. import _native
from .realtime import RealtimeMode, realtime_mode
from .report import TimingReport
from .schedule import period_for_hz, run_at_deadlines

__all__ = ["Interrupted", "run_timed"]


class Interrupted(KeyboardInterrupt):
    """Ctrl-C stopped a ramp or a play between two updates; the outputs stay as
    last written. ``report`` is the run's report, with ``stopped`` True.

    A KeyboardInterrupt, so an uncaught Ctrl-C still ends the program: as the
    k40x tool does, with the report as one line on standard error and status
    130 (the program ends by SIGINT, as Python ends on any other Ctrl-C).
    """

    def __init__(self, report: TimingReport) -> None:
        super().__init__(str(report))  # which ends ", stopped by Ctrl-C"
        self.report = report


def _end_like_ctrl_c(kind: type[BaseException], error: BaseException, trace: TracebackType | None) -> None:
    """sys.excepthook while an Interrupted may go uncaught: for that one, the
    report once, and the exit Python gives an uncaught Ctrl-C, which it
    gives a KeyboardInterrupt itself but not a subclass."""
    if not isinstance(error, Interrupted) or hasattr(sys, "ps1") or sys.flags.interactive:
        sys.__excepthook__(kind, error, trace)
        return
    print(f"k40x: {error.report}", file=sys.stderr, flush=True)
    _native.lib().k40x_exit_as_interrupted()


def _raise_interrupted(report: TimingReport) -> NoReturn:
    # Only where Python's own hook is in place: a program's hook (or a
    # shell's) decides for itself.
    if sys.excepthook is sys.__excepthook__:
        sys.excepthook = _end_like_ctrl_c
    raise Interrupted(report)


def run_timed(hz: float, realtime: RealtimeMode, spin_ns: int | None, updates: int | None,
              update: Callable[[int], None], prepare: Callable[[int], bool] | None = None) -> TimingReport:
    """Runs the updates at ``hz`` in the real-time mode asked for, the last
    ``spin_ns`` before each deadline (None: a learned margin) waited out on
    the clock; returns the report, or raises Interrupted with it on Ctrl-C."""
    with realtime_mode(realtime) as granted:
        run = run_at_deadlines(period_for_hz(hz), updates, update, prepare, spin_ns)
    report = TimingReport.of_run(run, hz, granted)
    if report.stopped:
        _raise_interrupted(report)
    return report
