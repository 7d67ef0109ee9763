"""Updates at absolute deadlines on CLOCK_MONOTONIC, run by libk40x's timing
core, the k40x tool's own, so the schedule never drifts and both keep the
same rules:

 - Update n is due at start + n * period; the first is due at start. The
   process sleeps until shortly before the deadline, waits out the rest on
   the clock (see WakeMargin), and then makes the update: all its port
   writes, at once.
 - Lateness is measured right after each update: the time since the deadline
   it was due at, however many deadlines passed meanwhile, so a stall shows
   as long as it was.
 - Every update is made, in order. When the process wakes a whole period or
   more after a deadline, the deadlines after it that it slept through are
   missed: they are counted, the update goes out now, and the schedule goes
   on from the next deadline on the original grid, with no burst of updates
   to catch up.
 - Ctrl-C is honoured between updates: the update in progress completes, no
   further one is made, and the outputs stay as they are.

Here Python only hands the library its updates (and, for tests, a clock).
"""

from __future__ import annotations

import ctypes
import signal
import threading
from collections.abc import Callable
from dataclasses import dataclass

from .. import _native
from .lateness import LatenessSummary

__all__ = ["Clock", "RunResult", "WakeMargin", "period_for_hz", "run_at_deadlines"]


@dataclass(frozen=True)
class Clock:
    """The time in ns on CLOCK_MONOTONIC, a sleep until such a time that may
    return early, and whether other work wants every processor now; each None
    takes the library's own. Replaceable for tests."""

    now: Callable[[], int] | None = None
    sleep_until: Callable[[int], object] | None = None
    processors_busy: Callable[[], bool] | None = None


@dataclass(frozen=True)
class RunResult:
    lateness: LatenessSummary  # over the updates made
    missed_deadlines: int
    stopped: bool  # Ctrl-C ended the run early


class WakeMargin:
    """How long before a deadline to stop sleeping and wait on the clock instead.

    Waking from a sleep takes its time, more on some machines and rates than
    others, so by default (``fixed_ns`` None) the margin is learned from the
    run's own wake-ups, as the k40x tool learns it: it rises fast after a
    late wake-up, falls slowly after others, stays within its bounds, and
    gives way to other work that wants every processor (see the library's
    timing/wake_margin.h). A chosen margin (0 sleeps all the way) stays put.
    """

    def __init__(self, fixed_ns: int | None, period_ns: int) -> None:
        self._library = _native.lib()
        self._margin = self._library.k40x_wake_margin_new(-1 if fixed_ns is None else fixed_ns, period_ns)
        if not self._margin:
            raise ValueError(f"a wake margin needs a period above 0 and a margin of 0 or more, got "
                             f"{period_ns} and {fixed_ns}")

    def __del__(self) -> None:
        margin = getattr(self, "_margin", None)
        if margin:
            self._library.k40x_wake_margin_free(margin)

    @property
    def ns(self) -> int:
        return int(self._library.k40x_wake_margin_ns(self._margin))

    @property
    def learned(self) -> bool:
        return bool(self._library.k40x_wake_margin_learned(self._margin))

    def woke(self, target: int, woke: int) -> None:
        """After a sleep that was to end at ``target``, woken at ``woke``."""
        self._library.k40x_wake_margin_woke(self._margin, target, woke)

    def period_done(self, processors_busy: bool) -> None:
        """After each period, with whether other work wants every processor."""
        self._library.k40x_wake_margin_period_done(self._margin, processors_busy)


def period_for_hz(hz: float) -> int:
    """The period in ns for hz updates a second (hz > 0), rounded to the nearest ns."""
    return int(_native.lib().k40x_period_for_hz(hz))


def _ctrl_c_is_pythons_own() -> bool:
    """Whether Ctrl-C may stop the run from the library's own handler: only in
    the main thread with Python's own handler in place; a program's handler
    is left alone, and runs when the run calls back into Python."""
    return (threading.current_thread() is threading.main_thread()
            and signal.getsignal(signal.SIGINT) is signal.default_int_handler)


class _Callbacks:
    """The run's calls into Python. An exception ends the run, between
    updates, and goes on to the caller once the library returns; a
    KeyboardInterrupt (a program's own Ctrl-C handler) only stops it."""

    def __init__(self, stop: ctypes.c_int) -> None:
        self.stop = stop
        self.error: BaseException | None = None

    def guard(self, call: Callable[[], object], failed: object) -> object:
        if self.error is not None:
            return failed
        try:
            return call()
        except BaseException as error:  # noqa: B036 - handed on after the run
            self.error = error
            self.stop.value = 1
            return failed


def run_at_deadlines(period_ns: int, updates: int | None, update: Callable[[int], None],
                     prepare: Callable[[int], bool] | None = None, spin_ns: int | None = None,
                     clock: Clock = Clock()) -> RunResult:
    """Makes updates n = 0, 1, ... at the deadlines above, sleeping until
    ``spin_ns`` (0 or more; 0 sleeps all the way) before each and waiting out
    the rest on the clock; None learns that margin (see WakeMargin).

    ``prepare(n)``, when given, gets update n ready before its deadline and
    returns False when there is nothing more to put out; its time counts
    against the schedule. The run ends after ``updates`` updates (None: no
    limit), when prepare returns False, or on Ctrl-C. Exceptions of update
    and prepare go through, ending the run.
    """
    stop = ctypes.c_int(0)
    calls = _Callbacks(stop)
    # Members left out stay null: the library's own. The structures keep the
    # function objects alive for as long as the library may call them.
    steps = _native.Steps(update=_native.UpdateFunction(lambda _, n: calls.guard(lambda: update(n), None)))
    if prepare is not None:
        ready: Callable[[int], bool] = prepare
        steps.prepare = _native.PrepareFunction(lambda _, n: int(bool(calls.guard(lambda: ready(n), False))))
    hooks = _native.ClockHooks()
    if clock.now is not None:
        now: Callable[[], int] = clock.now
        hooks.now = _native.NowFunction(lambda _: calls.guard(now, 0))
    if clock.sleep_until is not None:
        sleep_until: Callable[[int], object] = clock.sleep_until
        hooks.sleep_until = _native.SleepFunction(lambda _, ns: calls.guard(lambda: sleep_until(ns), None))
    if clock.processors_busy is not None:
        busy: Callable[[], bool] = clock.processors_busy
        hooks.processors_busy = _native.BusyFunction(lambda _: int(bool(calls.guard(busy, False))))
    result = _native.RunResult()
    flags = _native.RUN_CATCH_SIGINT if _ctrl_c_is_pythons_own() else 0
    status = _native.lib().k40x_run_at_deadlines(
        period_ns, _native.NO_LIMIT if updates is None else updates, ctypes.byref(steps),
        ctypes.byref(stop), -1 if spin_ns is None else spin_ns, ctypes.byref(hooks), flags,
        ctypes.byref(result))
    if status != _native.OK:
        raise ValueError(_native.last_error())
    stopped = bool(result.stopped)
    if calls.error is not None:
        if not isinstance(calls.error, KeyboardInterrupt):
            raise calls.error
        stopped = True
    return RunResult(LatenessSummary.of(result.lateness), result.missed_deadlines, stopped)
