"""Where each card family keeps its registers, as each library drives them."""

from __future__ import annotations

from dataclasses import dataclass

__all__ = ["Layout", "LAYOUTS", "layout"]


@dataclass(frozen=True)
class Layout:
    """A family's channel count and the offsets of its digital word bytes."""

    name: str
    channels: int
    outputs_low: int  # offset of outputs 7..0
    outputs_high: int  # offset of outputs 15..8
    inputs_low: int  # offset of inputs 7..0
    inputs_high: int  # offset of inputs 15..8


#: By family name; "K408 legacy" is the K408 as libK408 drives it, with the
#: digital bytes the other way round from libK406.
LAYOUTS = {
    "K406": Layout("K406", 6, 0x0D, 0x0C, 0x0F, 0x0E),
    "K408": Layout("K408", 8, 0x10, 0x11, 0x10, 0x11),
    "K408 legacy": Layout("K408 legacy", 8, 0x11, 0x10, 0x11, 0x10),
}

_BY_UPPER_CASE_NAME = {name.upper(): found for name, found in LAYOUTS.items()}


def layout(family: str, *, legacy_allowed: bool = True) -> Layout:
    """The layout of "K406", "K408" or (where allowed) "K408 legacy"; any letter case."""
    if not isinstance(family, str):
        raise TypeError(f"family must be a string such as 'K408', not {type(family).__name__}")
    found = _BY_UPPER_CASE_NAME.get(family.upper())
    if found is None or (found.name == "K408 legacy" and not legacy_allowed):
        names = "'K406', 'K408' or 'K408 legacy'" if legacy_allowed else "'K406' or 'K408'"
        raise ValueError(f"family {family!r} is not {names}")
    return found
