"""A card's family and base address, shared by the classes that address one card."""

from __future__ import annotations

from .layout import Layout


class AddressedCard:
    """One card: its family's register layout and its base port address."""

    _layout: Layout
    _base: int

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
