"""The analog output ranges: names, config codes, and the volts a code stands for, from libk40x."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from functools import cache
from typing import SupportsIndex

from . import _checks, _native

__all__ = ["Range", "RANGES", "config_code", "range_names", "range_of", "ranges"]


@dataclass(frozen=True)
class Range:
    """An output range as set on the card: code 0 gives ``low`` volts, the highest code ``high``."""

    config: int
    name: str
    low: float
    high: float
    offset: float  # volts added before scaling
    scale: float  # codes per volt

    def volts(self, code: int) -> float:
        """The voltage a channel in this range puts out for a 12-bit code."""
        return float(_native.lib().k40x_code_to_volts(self.config, code))


@cache
def ranges() -> tuple[Range, ...]:
    """Every range, indexed by config code."""
    library = _native.lib()
    found = []
    for config in range(library.k40x_range_count()):
        info = _native.RangeInfo()
        library.k40x_range_get(config, ctypes.byref(info))
        found.append(Range(config, _native.text(info.name), info.low_volts, info.high_volts,
                           info.offset_volts, info.scale))
    return tuple(found)


def range_names() -> str:
    """The range names as every help and error text lists them: "A, B, C or D"."""
    return _native.text(_native.lib().k40x_range_names())


def _names_or_codes() -> str:
    return f"{range_names()} (or config code 0..{len(ranges()) - 1})"


def __getattr__(name: str) -> object:
    # RANGES on first use, so that importing the package loads no library.
    if name == "RANGES":
        return ranges()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def config_code(range: str | SupportsIndex) -> int:
    """The config code of a range given by name (with or without a trailing ``V``) or by code.

    A code is passed on as the library would get it (0..0xFFFF; the library
    refuses those past the last range); a name must be one of the ranges.
    """
    if isinstance(range, str):
        config = _native.lib().k40x_range_parse(range.encode("utf-8", "replace"))
        if config < 0:
            raise ValueError(f"range {range!r} is not one of {_names_or_codes()}")
        return int(config)
    return _checks.integer("range", range, 0xFFFF, f"a config code 0..{len(ranges()) - 1} or a name: "
                                                   f"{_names_or_codes()}")


def range_of(range: str | SupportsIndex) -> Range:
    """The Range by name or config code."""
    config = config_code(range)
    if config >= len(ranges()):
        raise ValueError(f"range config code {config} is above {len(ranges()) - 1}")
    return ranges()[config]
