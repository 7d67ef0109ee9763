"""Where each card family keeps its registers, as each library drives them, from libk40x."""

from __future__ import annotations

import ctypes
from dataclasses import dataclass
from functools import cache

from . import _native

__all__ = ["Layout", "LAYOUTS", "layout", "layouts"]


@dataclass(frozen=True)
class Layout:
    """A family's channel count, window and the offsets of its digital word bytes."""

    name: str
    channels: int
    outputs_low: int  # offset of outputs 7..0
    outputs_high: int  # offset of outputs 15..8
    inputs_low: int  # offset of inputs 7..0
    inputs_high: int  # offset of inputs 15..8
    window: int  # ports from the base the card answers on


@cache
def layouts() -> dict[str, Layout]:
    """By family name; "K408 legacy" is the K408 as libK408 drives it, with the
    digital bytes the other way round from libK406."""
    library = _native.lib()
    found = {}
    for number in _native.FAMILIES.values():
        info = _native.FamilyInfo()
        library.k40x_family_get(number, ctypes.byref(info))
        name = _native.text(info.name)
        found[name] = Layout(name, info.channels, info.outputs_low, info.outputs_high, info.inputs_low,
                             info.inputs_high, info.window)
    return found


def __getattr__(name: str) -> object:
    # LAYOUTS on first use, so that importing the package loads no library.
    if name == "LAYOUTS":
        return layouts()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def layout(family: str, *, legacy_allowed: bool = True) -> Layout:
    """The layout of "K406", "K408" or (where allowed) "K408 legacy"; any letter case."""
    if not isinstance(family, str):
        raise TypeError(f"family must be a string such as 'K408', not {type(family).__name__}")
    found = next((found for name, found in layouts().items() if name.upper() == family.upper()), None)
    if found is None or (found.name == "K408 legacy" and not legacy_allowed):
        names = [repr(name) for name in layouts() if legacy_allowed or name != "K408 legacy"]
        raise ValueError(f"family {family!r} is not {', '.join(names[:-1])} or {names[-1]}")
    return found
