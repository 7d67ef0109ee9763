"""CardView: one card of a simulated port space, decoded as its library drives it."""

from __future__ import annotations

from typing import TYPE_CHECKING, SupportsIndex

from . import _checks, _native
from ._addressed import AddressedCard
from .layout import layout
from .ranges import range_of

if TYPE_CHECKING:
    from .portspace import SimulatedPortSpace

__all__ = ["CardView"]


class CardView(AddressedCard):
    """What a card at ``base`` got and what it will read, in a simulated port space.

    ``family`` is "K406", "K408" (the K408 as libK406 drives it) or
    "K408 legacy" (as libK408 drives it: digital bytes the other way round).
    """

    def __init__(self, space: SimulatedPortSpace, family: str, base: SupportsIndex) -> None:
        self._space = space
        self._layout = layout(family)
        self._base = _checks.port("base", base)

    def __repr__(self) -> str:
        return f"{self._space!r}.card({self.family!r}, {self._base:#x})"

    def code(self, channel: str | SupportsIndex) -> int:
        """The 12-bit code last written to a channel (0 if none was); a label on a named card."""
        channel = _checks.integer("channel", self._number("channel", channel), self.channels - 1,
                                  f"a {self.family} channel 0..{self.channels - 1}")
        return int(self._state().codes[channel])

    def _state(self) -> _native.CardState:
        return self._space._card_state(self.family, self._base)

    @property
    def codes(self) -> list[int]:
        """The code of every channel, by channel."""
        return [self.code(channel) for channel in range(self.channels)]

    def volts(self, channel: str | SupportsIndex, range: str | SupportsIndex | None = None) -> float:
        """The voltage the channel puts out with its code, in the given range (on a named card, the file's)."""
        number = _checks.channel(self._number("channel", channel))
        return range_of(self._range_for(number, range)).volts(self.code(number))

    @property
    def outputs(self) -> int:
        """The output word last written to the card."""
        return int(self._state().outputs)

    def output(self, line: str | SupportsIndex) -> bool:
        """Whether an output line (a label on a named card) is on."""
        return bool(self.outputs >> _checks.line(self._number("output", line)) & 1)

    @property
    def inputs(self) -> int:
        """The input word a program reading the card gets."""
        return int(self._state().inputs)

    @inputs.setter
    def inputs(self, word: SupportsIndex) -> None:
        self._space._set_card_inputs(self.family, self._base, _checks.word("inputs", word))

    def input(self, line: SupportsIndex) -> bool:
        """Whether an input line reads on."""
        return bool(self.inputs >> _checks.line(line) & 1)

    def set_input(self, line: str | SupportsIndex, on: bool) -> None:
        """Sets one input line (a label on a named card), leaving the others as they are."""
        mask = 1 << _checks.line(self._number("input", line))
        self.inputs = self.inputs | mask if on else self.inputs & ~mask
