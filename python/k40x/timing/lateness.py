"""Lateness of timed updates, summed up as min, median, p99 and max by libk40x, in bounded memory."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass

from .. import _native

__all__ = ["LatenessRecorder", "LatenessSummary"]


@dataclass(frozen=True)
class LatenessSummary:
    """Nanoseconds; all 0 when no update was measured."""

    count: int = 0
    min_ns: int = 0
    median_ns: int = 0
    p99_ns: int = 0
    max_ns: int = 0

    @classmethod
    def of(cls, summary: _native.LatenessSummary) -> LatenessSummary:
        return cls(summary.count, summary.min_ns, summary.median_ns, summary.p99_ns, summary.max_ns)


class LatenessRecorder:
    """The k40x tool's lateness histogram: a percentile is within 0.1 % of the
    true sample, min and max are exact. Negative lateness counts as 0."""

    def __init__(self) -> None:
        self._library = _native.lib()
        self._recorder = self._library.k40x_lateness_new()
        if not self._recorder:
            raise MemoryError("no memory for a lateness recorder")

    def __del__(self) -> None:
        recorder = getattr(self, "_recorder", None)
        if recorder:
            self._library.k40x_lateness_free(recorder)

    def add(self, lateness_ns: int) -> None:
        self._library.k40x_lateness_add(self._recorder, lateness_ns)

    def summary(self) -> LatenessSummary:
        summary = _native.LatenessSummary()
        self._library.k40x_lateness_summarize(self._recorder, ctypes.byref(summary))
        return LatenessSummary.of(summary)
