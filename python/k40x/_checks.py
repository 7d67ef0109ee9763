"""Argument checks: every value must fit its C parameter, never cut to fit."""

from __future__ import annotations

import numbers
import operator
from typing import SupportsIndex


def integer(name: str, value: SupportsIndex, high: int, meaning: str) -> int:
    """Returns value as an int in 0..high, or raises TypeError/ValueError naming it."""
    if isinstance(value, bool) or not hasattr(type(value), "__index__"):
        raise TypeError(f"{name} must be an integer ({meaning}), not {type(value).__name__}")
    number = operator.index(value)
    if not 0 <= number <= high:
        shown = f"{number} ({number:#x})" if high > 0xFF else str(number)
        raise ValueError(f"{name} must be {meaning}, got {shown}")
    return number


def real(name: str, value: float) -> float:
    """Returns value as a float, or raises TypeError naming it."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return float(value)


def port(name: str, value: SupportsIndex) -> int:
    """A port address 0..0xFFFF."""
    return integer(name, value, 0xFFFF, "a port address 0..0xFFFF")


def line(value: SupportsIndex) -> int:
    """A digital line 0..15."""
    return integer("line", value, 15, "a digital line 0..15")


def byte(name: str, value: SupportsIndex) -> int:
    """A byte 0..0xFF."""
    return integer(name, value, 0xFF, "a byte 0..0xFF")


def word(name: str, value: SupportsIndex) -> int:
    """A 16-bit word 0..0xFFFF."""
    return integer(name, value, 0xFFFF, "a 16-bit word 0..0xFFFF")


def channel(value: SupportsIndex) -> int:
    """A channel number as the library takes it, 0..0xFFFF; the library checks the family's limit."""
    return integer("channel", value, 0xFFFF, "a channel number 0..0xFFFF")
