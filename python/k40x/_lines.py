"""The digital outputs and inputs of a card object, as words and line by line."""

from __future__ import annotations

from collections.abc import Callable
from typing import SupportsIndex

from . import _checks
from ._addressed import AddressedCard


class DigitalLines(AddressedCard):
    """Digital outputs and inputs over a library's word-wide entry points.

    The library cannot read the outputs back, so ``set_output`` changes one
    line of the pattern this object last wrote (all off before its first write).
    """

    _outputs: int = 0
    _write_word: Callable[[int, int], None]  # the library's DO: base, pattern
    _read_word: Callable[[int], int]  # the library's DI: base

    def write_outputs(self, pattern: SupportsIndex) -> None:
        """Writes the 16 digital outputs; bit n drives output n."""
        pattern = _checks.word("pattern", pattern)
        self._write_word(self._base, pattern)
        self._outputs = pattern

    def read_inputs(self) -> int:
        """Reads the 16 digital inputs; bit n is input n."""
        return int(self._read_word(self._base))

    @property
    def outputs(self) -> int:
        """The output pattern this object last wrote (0 before its first write)."""
        return self._outputs

    def set_output(self, line: str | SupportsIndex, on: bool) -> None:
        """Switches one output line (by number, or label on a named card), keeping the others."""
        mask = 1 << _checks.line(self._number("output", line))
        self.write_outputs(self._outputs | mask if on else self._outputs & ~mask)

    def input(self, line: str | SupportsIndex) -> bool:
        """Reads the inputs and returns whether the given line (number or label) is on."""
        mask = 1 << _checks.line(self._number("input", line))
        return bool(self.read_inputs() & mask)
