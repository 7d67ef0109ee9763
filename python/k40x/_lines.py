"""Per-line digital helpers shared by the card classes."""

from __future__ import annotations

from typing import SupportsIndex

from . import _checks


class DigitalLines:
    """Digital outputs and inputs line by line, over a card's word-wide calls.

    The library cannot read the outputs back, so ``set_output`` changes one
    line of the pattern this object last wrote (all off before its first write).
    """

    _outputs: int = 0

    def write_outputs(self, pattern: SupportsIndex) -> None:
        """Writes the 16 digital outputs; bit n drives output n."""
        raise NotImplementedError

    def read_inputs(self) -> int:
        """Reads the 16 digital inputs; bit n is input n."""
        raise NotImplementedError

    @property
    def outputs(self) -> int:
        """The output pattern this object last wrote (0 before its first write)."""
        return self._outputs

    def set_output(self, line: SupportsIndex, on: bool) -> None:
        """Switches one output line, keeping the others as this object last wrote them."""
        mask = 1 << _checks.line(line)
        self.write_outputs(self._outputs | mask if on else self._outputs & ~mask)

    def input(self, line: SupportsIndex) -> bool:
        """Reads the inputs and returns whether the given line is on."""
        mask = 1 << _checks.line(line)
        return bool(self.read_inputs() & mask)
