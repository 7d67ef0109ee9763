"""A card's family and base address, shared by the classes that address one card."""

from __future__ import annotations

import warnings
from typing import TYPE_CHECKING, SupportsIndex

from .layout import Layout
from .ranges import config_code, range_names, ranges

if TYPE_CHECKING:
    from .cards import NamedCard


class AddressedCard:
    """One card: its family's register layout and its base port address.

    A card opened by its name in the cards file (``k40x.open("rig")``) knows
    its channels' ranges and the labels of its channels and lines.
    """

    _layout: Layout
    _base: int
    _named: NamedCard | None = None

    @property
    def name(self) -> str | None:
        """The card's name in the cards file, or None."""
        return self._named.name if self._named else None

    def _number(self, kind: str, value: str | SupportsIndex) -> SupportsIndex:
        """A channel, output or input given by number, or by its label on a named card."""
        if not isinstance(value, str):
            return value
        found = self._named.find(kind, value) if self._named else None
        if found is None:
            owner = f"card {self._named.name!r}" if self._named else "a card without a name"
            raise ValueError(f"{kind} {value!r}: no {kind} of {owner} has that number or label")
        return found

    def _range_for(self, channel: int, range: str | SupportsIndex | None) -> str | SupportsIndex:
        """The range given, else the cards file's; a warning when the two differ."""
        named = self._named
        file = named.channel_range(channel) if named else None
        if range is None:
            if named is None:
                raise ValueError(f"range is needed: {range_names()} "
                                 "(or open the card by its name in the cards file)")
            if file is None:
                raise ValueError(f'{named.name} channel {channel} has no range: give range=R, or '
                                 f'range = "R" under [{named.name}] or [{named.name}.channel.{channel}] '
                                 f"in {named.file}")
            return file
        if named is not None and file is not None and config_code(range) != file:
            known = ranges()
            given = known[config_code(range)].name if config_code(range) < len(known) else str(range)
            warnings.warn(f"range {given} differs from {named.name} channel {channel}'s "
                          f"{known[file].name} in {named.file}; using {given}", RuntimeWarning,
                          stacklevel=3)
        return range

    @property
    def family(self) -> str:
        """The family: "K406", "K408", or "K408 legacy" (the K408 as libK408 drives it)."""
        return self._layout.name

    @property
    def base(self) -> int:
        """The card's base port address."""
        return self._base

    @property
    def channels(self) -> int:
        """The number of analog channels: 6 or 8."""
        return self._layout.channels
