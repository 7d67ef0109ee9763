"""Ramps and played rows on a card's analog channels, at timed updates."""

from __future__ import annotations

from collections.abc import Callable, Iterable, Iterator, Sequence
from typing import Literal, SupportsIndex

from ._addressed import AddressedCard
from .ranges import Range, range_of
from .timing import checks
from .timing.ramp_plan import plan_ramp
from .timing.realtime import RealtimeMode, check_mode
from .timing.report import TimingReport
from .timing.kernel import Timing, kernel_keeps_time, run_kernel_timed
from .timing.run import run_timed
from . import _native

Row = Sequence[float]
_END = object()


class TimedOutput(AddressedCard):
    """``ramp`` and ``play`` over the library's DaFloat.

    Timing: the card has no clock, so this process times the updates at fixed
    deadlines on the monotonic clock, which never drift. An update that is a
    whole period or more late counts the deadlines it missed and goes out at
    once; the schedule then goes on from the next deadline, without a burst
    of updates to catch up, and no update is left out. Rates, volts and
    frequencies are used as single-precision floats, as the k40x tool uses
    them, so both put out the same codes.

    Ctrl-C stops before the next update (the one in progress completes) and
    leaves the outputs as they are: ``Interrupted``, a KeyboardInterrupt,
    is raised with the report in ``.report``.

    ``realtime``: False (normal priority), True (SCHED_FIFO and locked
    memory, or ``RealtimeRefused`` with nothing written, saying why), or
    "try" (real time where allowed, else a RuntimeWarning saying why and
    normal priority). The process's scheduling is put back and its memory
    unlocked after the run.

    ``spin_us``: the last microseconds before each deadline are waited out
    on the clock, keeping a processor busy, instead of asleep, because
    waking from a sleep takes its time: 0 to 1000000 (0 sleeps all the
    way), or "auto" (the default) to learn them from the run's wake-ups;
    see ``k40x.timing.schedule.WakeMargin``.

    ``timing``: who keeps the time, as ``k40x ramp|play --timing``: "auto"
    (the default) hands it to the kernel driver's timer where the driver
    serves the card and the rate is a whole number of Hz (for ``play``, a
    collection of rows; an iterator's rows go out as they come), and keeps
    it in this process anywhere else; "kernel" raises
    ``k40x.timing.kernel.KernelTimingRefused`` there, nothing written;
    "process" always times here. Kernel-timed, updates are queued about
    half a second ahead and the report comes from the driver's counters
    (``TimingReport.timing == "kernel"``); ``realtime`` and ``spin_us`` do
    not apply.
    """

    _da_float: Callable[[int, int, int, float], int]  # the library's DaFloat
    _check: Callable[[int, int, int | None], None]  # raises on the library's result code

    def ramp(self, channel: str | SupportsIndex, *, start: float, stop: float, rate: float,
             range: str | SupportsIndex | None = None, update_hz: float = 100.0,
             realtime: RealtimeMode = False,
             spin_us: SupportsIndex | Literal["auto"] = "auto", timing: Timing = "auto") -> TimingReport:
        """Moves a channel from ``start`` to ``stop`` volts at ``rate`` V/s, in even steps.

        One step per update, ``update_hz`` updates a second (above 0, at most
        10000). The first step puts out ``start`` (the card cannot tell what it
        puts out now), the last exactly ``stop``; steps are rounded up to whole
        updates, so the ramp is never faster than ``rate`` (1e-6 to 1e6 V/s).
        Volts outside ``range`` are refused, never wrapped. On a card opened by
        name, ``range`` defaults to the cards file's and channels may be labels. Every argument is
        checked before the first update: ValueError or TypeError naming it.
        Returns the TimingReport; see the class for Ctrl-C and ``realtime``.
        """
        column = self._timed_channels((channel,))[0]
        limits = range_of(self._range_for(column, range))
        hz = checks.hz("update_hz", update_hz)
        plan = plan_ramp(checks.volts("start", start, limits), checks.volts("stop", stop, limits),
                         checks.rate(rate), hz)
        realtime = check_mode(realtime)
        spin_ns = checks.spin_us(spin_us)

        if kernel_keeps_time(timing, self._base, hz):
            return run_kernel_timed(self._base, (column,), hz, plan.updates,
                                    lambda n: (_code(limits.config, plan.volts(n)),))

        def update(n: int) -> None:
            self._put(column, limits.config, plan.volts(n))

        return run_timed(hz, realtime, spin_ns, plan.updates, update)

    def play(self, rows: Iterable[Row], *, hz: float, channels: Sequence[str | SupportsIndex],
             range: str | SupportsIndex | None = None, loop: SupportsIndex | None = 1,
             realtime: RealtimeMode = False,
             spin_us: SupportsIndex | Literal["auto"] = "auto", timing: Timing = "auto") -> TimingReport:
        """Puts out rows of volts, ``hz`` rows a second (above 0, at most 10000).

        A row has one value per channel of ``channels`` (distinct channels of
        this card), in that order; all channels of a row go out in one update.
        ``loop`` plays the rows that many times, or without end when None.

        A collection of rows (a list, a tuple, a NumPy array) is checked whole
        before the first update: a row of the wrong length, a value that is not
        a number or lies outside its channel's range raises ValueError or TypeError naming
        the row (counted from 1) and column, and nothing is written. An
        iterator (a generator, a file's lines turned into rows) is played as it
        comes, once: a bad row stops playing there with that error, the outputs
        as last written, the report so far in the error's notes.
        Returns the TimingReport; see the class for Ctrl-C and ``realtime``.
        """
        columns = self._timed_channels(channels)
        limits = tuple(range_of(self._range_for(column, range)) for column in columns)
        hz = checks.hz("hz", hz)
        times = checks.loop(loop)
        realtime = check_mode(realtime)
        spin_ns = checks.spin_us(spin_us)
        if isinstance(rows, Iterator):
            if times != 1:
                raise ValueError("loop needs a collection of rows; an iterator is played once, as it comes")
            return self._play_live(rows, columns, limits, hz, realtime, spin_ns, timing)
        table = [checks.row(number, row, len(columns), limits) for number, row in enumerate(rows, start=1)]
        if not table:
            raise ValueError("no rows to play")
        if kernel_keeps_time(timing, self._base, hz):
            coded = [tuple(_code(lim.config, v) for lim, v in zip(limits, row)) for row in table]
            return run_kernel_timed(self._base, columns, hz, None if times is None else len(table) * times,
                                    lambda n: coded[n % len(coded)])

        def update(n: int) -> None:
            self._put_row(columns, limits, table[n % len(table)])

        return run_timed(hz, realtime, spin_ns, None if times is None else len(table) * times, update)

    def _play_live(self, rows: Iterator[Row], columns: tuple[int, ...], limits: tuple[Range, ...], hz: float,
                   realtime: RealtimeMode, spin_ns: int | None, timing: Timing) -> TimingReport:
        current: list[tuple[float, ...]] = []
        bad: list[Exception] = []
        # Rows of an iterator go out as they come under "auto": queued ahead, they would wait for the next.
        by_kernel = timing != "auto" and kernel_keeps_time(timing, self._base, hz)

        def prepare(n: int) -> bool:
            row = next(rows, _END)
            if row is _END:
                return False
            try:
                current[:] = [checks.row(n + 1, row, len(columns), limits)]
            except (TypeError, ValueError) as error:
                bad.append(error)
                return False
            return True

        def update(n: int) -> None:
            self._put_row(columns, limits, current[0])

        def codes_of(n: int) -> tuple[int, ...] | None:
            if not prepare(n):
                return None
            return tuple(_code(lim.config, v) for lim, v in zip(limits, current[0]))

        if by_kernel:
            report = run_kernel_timed(self._base, columns, hz, None, codes_of)
        else:
            report = run_timed(hz, realtime, spin_ns, None, update, prepare)
        if bad:
            bad[0].add_note(f"stopped there, the outputs as last written: {report}")
            raise bad[0]
        return report

    def _timed_channels(self, channels: Iterable[str | SupportsIndex]) -> tuple[int, ...]:
        if isinstance(channels, (str, bytes)) or not isinstance(channels, Iterable):
            return checks.channels(channels, self.channels, self.family)  # type: ignore[arg-type]
        return checks.channels([self._number("channel", c) for c in channels], self.channels, self.family)

    def _put_row(self, columns: tuple[int, ...], limits: tuple[Range, ...], row: tuple[float, ...]) -> None:
        for channel, column_range, volts in zip(columns, limits, row):
            self._put(channel, column_range.config, volts)

    def _put(self, channel: int, config: int, volts: float) -> None:
        self._check(self._da_float(self._base, channel, config, volts), channel, config)


def _code(config: int, volts: float) -> int:
    """The code DaFloat writes for volts in that range, from libk40x."""
    return int(_native.lib().k40x_volts_to_code(config, volts))
