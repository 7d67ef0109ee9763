"""The steps of a ramp, as libk40x plans them for ``k40x ramp`` too."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass

from .. import _native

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
        """Step i's volts: step 0 exactly ``start``, step ``intervals`` exactly ``stop``."""
        plan = _native.RampPlan(self.start, self.stop, self.intervals)
        return float(_native.lib().k40x_ramp_plan_volts(ctypes.byref(plan), step))


def plan_ramp(start: float, stop: float, rate: float, hz: float) -> RampPlan:
    """Even steps, each within rate / hz volts: whole updates, never faster than ``rate`` (V/s)."""
    plan = _native.RampPlan()
    _native.lib().k40x_ramp_plan_make(start, stop, rate, hz, ctypes.byref(plan))
    return RampPlan(plan.start, plan.stop, plan.intervals)
