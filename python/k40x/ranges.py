"""The four analog output ranges: names, config codes, and the volts a code stands for."""

from __future__ import annotations

from dataclasses import dataclass
from typing import SupportsIndex

from . import _checks

__all__ = ["Range", "RANGES", "config_code", "range_of"]


@dataclass(frozen=True)
class Range:
    """An output range as set on the card: code 0 gives ``low`` volts, code 4095 ``high``."""

    config: int
    name: str
    low: float
    high: float
    offset: float  # volts added before scaling
    scale: float  # codes per volt

    def volts(self, code: int) -> float:
        """The voltage a channel in this range puts out for a 12-bit code."""
        return code / self.scale - self.offset


#: Indexed by config code.
RANGES = (
    Range(0, "0..5", 0.0, 5.0, 0.0, 819.0),
    Range(1, "0..10", 0.0, 10.0, 0.0, 409.5),
    Range(2, "-5..5", -5.0, 5.0, 5.0, 409.5),
    Range(3, "-10..10", -10.0, 10.0, 10.0, 204.75),
)

_NAMES = "0..5, 0..10, -5..5 or -10..10 (or config code 0..3)"


def config_code(range: str | SupportsIndex) -> int:
    """The config code of a range given by name (``"-5..5"``, ``"-5..5V"``) or by code.

    A code is passed on as the library would get it (0..0xFFFF; the library
    refuses those above 3); a name must be one of the four.
    """
    if isinstance(range, str):
        text = range[:-1] if range[-1:] in ("V", "v") else range
        for candidate in RANGES:
            if text in (candidate.name, str(candidate.config)):
                return candidate.config
        raise ValueError(f"range {range!r} is not one of {_NAMES}")
    return _checks.integer("range", range, 0xFFFF, f"a config code 0..3 or a name: {_NAMES}")


def range_of(range: str | SupportsIndex) -> Range:
    """The Range by name or config code 0..3."""
    config = config_code(range)
    if config >= len(RANGES):
        raise ValueError(f"range config code {config} is above 3")
    return RANGES[config]
