"""Updates at absolute deadlines on CLOCK_MONOTONIC, so the schedule never drifts.

The rules, the same as the k40x tool's:
 - Update n is due at start + n * period; the first is due at start. The
   process sleeps until shortly before the deadline (clock_nanosleep,
   TIMER_ABSTIME), waits out the rest on the clock (see WakeMargin), and then
   makes the update: all its port writes, at once.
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
"""

from __future__ import annotations

import os
import signal
import threading
import time
from collections.abc import Callable
from dataclasses import dataclass
from types import FrameType

from . import _libc
from .lateness import LatenessRecorder, LatenessSummary

__all__ = ["Clock", "RunResult", "WakeMargin", "other_work_fills_processors", "period_for_hz",
           "run_at_deadlines"]

# Looked up once: it is read from /sys on every call.
_PROCESSORS = os.cpu_count() or 1


def other_work_fills_processors() -> bool:
    """Whether the threads ready to run other than this one (the kernel's count
    in /proc/loadavg) are at least as many as the online processors; False
    where the kernel does not tell, and for a real-time thread, which takes a
    processor from other work when it wakes."""
    try:
        if os.sched_getscheduler(0) != os.SCHED_OTHER:
            return False
        with open("/proc/loadavg", "rb") as loadavg:
            running = int(loadavg.read().split()[3].split(b"/")[0])
    except (OSError, IndexError, ValueError):
        return False
    return running - 1 >= _PROCESSORS


@dataclass(frozen=True)
class Clock:
    """The time in ns on CLOCK_MONOTONIC, a sleep until such a time that a
    signal may cut short, and whether other work wants every processor now;
    replaceable for tests."""

    now: Callable[[], int] = time.monotonic_ns
    sleep_until: Callable[[int], object] = _libc.sleep_until
    processors_busy: Callable[[], bool] = other_work_fills_processors


@dataclass(frozen=True)
class RunResult:
    lateness: LatenessSummary  # over the updates made
    missed_deadlines: int
    stopped: bool  # Ctrl-C ended the run early


class WakeMargin:
    """How long before a deadline to stop sleeping and wait on the clock instead.

    Waking from a sleep takes its time: tens of µs on a busy machine, hundreds
    on an idle virtual one whose processor sleeps too, and more the longer the
    sleep. A fixed margin is either too short for some machines or rates, or
    wastes a core on others, so by default it is learned from the run's own
    wake-ups, as the k40x tool does: it starts at 200 µs and follows the
    wake-ups' 99.5th percentile (a wake-up later than the margin raises it by
    20 µs, any other lowers it by 0.1 µs), never above 1 ms nor half the
    period. When other work wants every processor three periods in a row, a
    process keeping a core busy would lose the kernel's preference for waking
    sleepers, which is worth more then: the margin drops to 0 for 100 periods
    after the last such look, and is learned again from 0 after them. A
    chosen margin (0 sleeps all the way) stays put.
    """

    START_NS = 200_000
    LONGEST_LEARNED_NS = 1_000_000
    _RISE_NS = 20_000
    _FALL_NS = _RISE_NS // 200
    _BUSY_LOOKS = 3
    _HOLD_PERIODS = 100

    def __init__(self, fixed_ns: int | None, period_ns: int) -> None:
        self.learned = fixed_ns is None
        self._longest = min(self.LONGEST_LEARNED_NS, period_ns // 2)
        self.ns = min(self.START_NS, self._longest) if fixed_ns is None else fixed_ns
        self._busy_looks = 0  # in a row
        self._held = 0  # periods left sleeping all the way

    def woke(self, target: int, woke: int) -> None:
        """After a sleep that was to end at ``target``, woken at ``woke``."""
        if self.learned and not self._held:
            if woke - target > self.ns:
                self.ns = min(self.ns + self._RISE_NS, self._longest)
            else:
                self.ns = max(self.ns - self._FALL_NS, 0)

    def period_done(self, processors_busy: bool) -> None:
        """After each period, with whether other work wants every processor."""
        if not self.learned:
            return
        self._busy_looks = self._busy_looks + 1 if processors_busy else 0
        if self._busy_looks >= self._BUSY_LOOKS:
            self.ns = 0
            self._held = self._HOLD_PERIODS
        elif self._held:
            self._held -= 1


def period_for_hz(hz: float) -> int:
    """The period in ns for hz updates a second (hz > 0), rounded to the nearest ns."""
    return int(1e9 / hz + 0.5)


class _CtrlC:
    """While a run lasts, Ctrl-C raises KeyboardInterrupt at once, except during
    an update, which it lets finish first.

    Only where Python's own handler is in place (the main thread, no handler
    of the program's): a program's own handler is left alone.
    """

    def __init__(self) -> None:
        self.in_update = False
        self.pending = False
        self._installed = (threading.current_thread() is threading.main_thread()
                           and signal.getsignal(signal.SIGINT) is signal.default_int_handler)

    def _handle(self, signum: int, frame: FrameType | None) -> None:
        if self.in_update:
            self.pending = True
        else:
            raise KeyboardInterrupt

    def __enter__(self) -> _CtrlC:
        if self._installed:
            signal.signal(signal.SIGINT, self._handle)
        return self

    def __exit__(self, *exc: object) -> None:
        if self._installed:
            signal.signal(signal.SIGINT, signal.default_int_handler)


class _NoTimerSlack:
    """The kernel may wake a sleeper up to its timer slack (50 µs by default)
    late, to batch wake-ups; a deadline wants none."""

    def __enter__(self) -> None:
        self._before = _libc.timer_slack()
        _libc.set_timer_slack(1)

    def __exit__(self, *exc: object) -> None:
        if self._before > 0:
            _libc.set_timer_slack(self._before)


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
    recorder = LatenessRecorder()
    margin = WakeMargin(spin_ns, period_ns)
    missed = 0
    stopped = False
    with _NoTimerSlack(), _CtrlC() as ctrl_c:
        try:
            deadline = clock.now()
            n = 0
            while updates is None or n < updates:
                if prepare is not None and not prepare(n):
                    break
                now = clock.now()
                wake_at = deadline - margin.ns  # fixed for this wait: a wake-up teaches the next one
                while now < deadline:
                    if now < wake_at:
                        clock.sleep_until(wake_at)  # again after a signal whose handler returned
                        now = clock.now()
                        if now >= wake_at:  # not a signal's early return
                            margin.woke(wake_at, now)
                    else:
                        now = clock.now()  # within the margin, only the clock is read
                due = deadline  # lateness counts from here, so a stall shows in full
                behind = (now - deadline) // period_ns
                if behind > 0:
                    missed += behind
                    deadline += behind * period_ns
                ctrl_c.in_update = True
                update(n)
                recorder.add(clock.now() - due)
                if margin.learned:  # after the update: the look takes its time
                    margin.period_done(clock.processors_busy())
                ctrl_c.in_update = False
                if ctrl_c.pending:
                    raise KeyboardInterrupt
                deadline += period_ns
                n += 1
        except KeyboardInterrupt:
            stopped = True
    return RunResult(recorder.summary(), missed, stopped)
