"""What a timed run is given, checked before anything is written, with the
same limits as ``k40x ramp`` and ``k40x play``."""

from __future__ import annotations

import ctypes
import numbers
from collections.abc import Iterable, Sized
from typing import Literal, SupportsIndex

from .. import _checks, _native
from ..ranges import Range
from .ramp_plan import single

__all__ = ["MAX_UPDATE_HZ", "MIN_RAMP_RATE", "MAX_RAMP_RATE", "MAX_SPIN_US", "channels", "hz", "loop",
           "rate", "row", "spin_us", "volts"]


def _limit(which: int) -> _native.TimedLimit:
    limit = _native.TimedLimit()
    _native.lib().k40x_timed_limit_get(which, ctypes.byref(limit))
    return limit


def _within(which: int, name: str, number: float, value: object) -> None:
    if not _native.lib().k40x_timed_limit_holds(which, number):
        raise ValueError(f"{name} must be {_native.text(_limit(which).what)}, got {value!r}")


def __getattr__(name: str) -> float | int:
    """MAX_UPDATE_HZ, MIN_RAMP_RATE, MAX_RAMP_RATE and MAX_SPIN_US, read from
    libk40x on first use: importing the package loads nothing."""
    bounds = {"MAX_UPDATE_HZ": (_native.LIMIT_UPDATE_HZ, "high"),
              "MIN_RAMP_RATE": (_native.LIMIT_RAMP_RATE, "low"),
              "MAX_RAMP_RATE": (_native.LIMIT_RAMP_RATE, "high"),
              "MAX_SPIN_US": (_native.LIMIT_SPIN_US, "high")}
    if name not in bounds:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    which, end = bounds[name]
    bound: float = getattr(_limit(which), end)
    return int(bound) if which == _native.LIMIT_SPIN_US else bound


def hz(name: str, value: float) -> float:
    """Updates a second, above 0 and at most 10000, as a single."""
    number = single(_checks.real(name, value))
    _within(_native.LIMIT_UPDATE_HZ, name, number, value)
    return number


def spin_us(value: SupportsIndex | Literal["auto"]) -> int | None:
    """Microseconds waited out on the clock before each deadline, 0 to 1000000,
    in ns; "auto" (None) to learn them."""
    if value == "auto":
        return None
    limit = _limit(_native.LIMIT_SPIN_US)
    return _checks.integer("spin_us", value, int(limit.high), f"{_native.text(limit.what)}, or \"auto\"") * 1000


def rate(value: float) -> float:
    """Volts a second, 1e-6 to 1e6, as a single."""
    number = single(_checks.real("rate", value))
    _within(_native.LIMIT_RAMP_RATE, "rate", number, value)
    return number


def volts(name: str, value: object, limits: Range) -> float:
    """Volts inside the range, ends included, as the single the library gets.

    Nothing wraps: the library would wrap a code outside the range around.
    """
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be volts (a number), not {type(value).__name__}")
    number = single(float(value))
    if not limits.low <= number <= limits.high:
        raise ValueError(f"{name} {value!r} is outside the range {limits.name} V")
    return number


def channels(value: Iterable[SupportsIndex], count: int, family: str) -> tuple[int, ...]:
    """Distinct channels of the family, at least one."""
    if isinstance(value, (str, bytes)) or not isinstance(value, Iterable):
        raise TypeError(f"channels must be a sequence of channel numbers such as (0, 1), "
                        f"not {type(value).__name__}")
    found = tuple(_checks.channel(channel) for channel in value)
    for channel in found:
        if channel >= count:
            raise ValueError(f"channel {channel}: the {family} has channels 0..{count - 1}")
    if not found or len(set(found)) != len(found):
        raise ValueError(f"channels must be distinct channels such as (0, 1), got {found}")
    return found


def loop(value: SupportsIndex | None) -> int | None:
    """Times through the rows, 1 or more, or None for no end."""
    if value is None:
        return None
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"loop must be a count or None (no end), not {type(value).__name__}")
    count = value.__index__()
    if count < 1:
        raise ValueError(f"loop must be a count of 1 or more, or None (no end), got {count}")
    return count


def row(number: int, values: object, columns: int,
        limits: Range | tuple[Range, ...]) -> tuple[float, ...]:
    """Row ``number`` (from 1) as singles: one value per channel, each inside its range."""
    per_column = limits if isinstance(limits, tuple) else (limits,) * columns
    if isinstance(values, (str, bytes)) or not (isinstance(values, Sized)
                                                   and isinstance(values, Iterable)):
        raise TypeError(f"row {number} must be a sequence of volts, one per channel, "
                        f"not {type(values).__name__}")
    values = list(values)  # a list, a tuple, a NumPy array's row
    if len(values) != columns:
        raise ValueError(f"row {number}: expected {columns} {'value' if columns == 1 else 'values'}, "
                         f"one per channel, got {len(values)}")
    return tuple(volts(f"row {number}, column {column}:", value, per_column[column - 1])
                 for column, value in enumerate(values, start=1))
