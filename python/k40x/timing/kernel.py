"""Kernel-timed output through libk40x: where the kernel driver serves the
card, its timer plays scans this process queues ahead (``k40x play
--timing kernel``); the same rule for when it is used, the same calls."""

from __future__ import annotations

import ctypes
from collections.abc import Callable, Sequence
from typing import Literal

from .. import _native
from .report import TimingReport
from .run import Interrupted

__all__ = ["Timing", "KernelTimingRefused", "kernel_keeps_time", "run_kernel_timed"]

Timing = Literal["auto", "kernel", "process"]


class KernelTimingRefused(RuntimeError):
    """``timing="kernel"`` where the driver cannot keep the time (the
    simulated card, direct ports, a rate that is no whole number of Hz);
    nothing was written."""


def kernel_keeps_time(timing: Timing, base: int, hz: float) -> bool:
    """Whether the driver keeps the time: "process" never, "auto" where the
    driver serves the card and ``hz`` is whole, "kernel" there or raises
    KernelTimingRefused saying why."""
    if timing not in ("auto", "kernel", "process"):
        raise ValueError(f'timing must be "auto", "kernel" or "process", got {timing!r}')
    if timing == "process":
        return False
    library = _native.lib()
    why = "" if library.k40x_kernel_timing_supported(base) else _native.last_error()
    if not why and hz != int(hz):
        why = "the driver's timer takes a whole number of Hz"
    if why and timing == "kernel":
        raise KernelTimingRefused(f"timing='kernel' refused, nothing written: {why}")
    return not why


def run_kernel_timed(base: int, channels: Sequence[int], hz: float, updates: int | None,
                     codes_of: Callable[[int], Sequence[int] | None]) -> TimingReport:
    """Plays ``codes_of(n)`` (one code per channel, or None when there is no
    more) for n = 0 .. updates-1 through the driver's timer; returns the
    report from its counters, or raises Interrupted with it on Ctrl-C (seen
    while scans are being queued)."""
    stop = ctypes.c_int(0)
    failure: list[BaseException] = []

    def scan(_context: object, n: int, codes: ctypes._Pointer) -> int:  # type: ignore[type-arg]
        try:
            row = codes_of(n)
        except KeyboardInterrupt:
            stop.value = 1
            return 0
        except BaseException as error:  # noqa: BLE001 - raised again after the run
            failure.append(error)
            return 0
        if row is None:
            return 0
        for column, code in enumerate(row):
            codes[column] = code
        return 1

    steps = _native.StreamSteps(None, _native.ScanFunction(scan))
    listed = (ctypes.c_uint * len(channels))(*channels)
    counters = _native.StreamCounters()
    stopped = ctypes.c_int(0)
    result = _native.lib().k40x_stream_run(base, listed, len(channels), int(hz),
                                           _native.NO_LIMIT if updates is None else updates,
                                           ctypes.byref(steps), ctypes.byref(stop), ctypes.byref(counters),
                                           ctypes.byref(stopped))
    report = TimingReport.of_stream(counters, hz, bool(stopped.value))
    if failure:
        failure[0].add_note(f"stopped there: {report}")
        raise failure[0]
    if result != _native.OK:
        raise OSError(ctypes.get_errno() or 0, f"{_native.last_error()}: {report}")
    if report.stopped:
        raise Interrupted(report)
    return report
