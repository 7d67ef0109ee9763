"""The steps of a ramp: even steps from one voltage to another at no more than
a given rate, one step per update; the same steps as ``k40x ramp``."""

from __future__ import annotations

import ctypes
import math
from dataclasses import dataclass

__all__ = ["RampPlan", "plan_ramp", "single"]


def single(value: float) -> float:
    """The value as the single-precision float the library and the tool use."""
    return float(ctypes.c_float(value).value)


@dataclass(frozen=True)
class RampPlan:
    start: float  # volts, single precision
    stop: float
    intervals: int  # steps after the first; 0 when start == stop

    @property
    def updates(self) -> int:
        return self.intervals + 1

    def volts(self, step: int) -> float:
        """Step i's volts, from its index (no running sum to drift): step 0 is
        exactly ``start``, step ``intervals`` exactly ``stop``."""
        if step >= self.intervals:
            return self.stop
        return single(self.start + (self.stop - self.start) * (step / self.intervals))


def plan_ramp(start: float, stop: float, rate: float, hz: float) -> RampPlan:
    """As few intervals as keep each step within rate / hz volts: the ramp takes
    whole updates and is never faster than ``rate`` (V/s). All single precision."""
    exact = abs(stop - start) / rate * hz
    # A rate typed as 0.1 arrives a hair off; do not add a step for that.
    return RampPlan(start, stop, math.ceil(exact * (1 - 1e-6)))
