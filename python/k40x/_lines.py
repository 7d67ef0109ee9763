"""The digital outputs and inputs of a card object, as words and line by line."""

from __future__ import annotations

import ctypes
from collections.abc import Callable
from typing import SupportsIndex

from . import _checks, _library, _native
from ._addressed import AddressedCard
from ._input_events import InputEvent, InputEvents
from .errors import OutputsUnknown


class DigitalLines(AddressedCard):
    """Digital outputs and inputs over a library's word-wide entry points.

    The library cannot read the outputs back, so ``set_output`` changes one
    line of a word that is known: the one this object last wrote, else the
    simulated card's written word, else the word the k40x driver keeps for a
    card it serves. A line nobody named is never written blind.
    """

    _outputs: int | None = None  # None until this object writes a whole word
    _library_file: _library.LibraryFile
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
        return self._outputs or 0

    def set_output(self, line: str | SupportsIndex, on: bool) -> None:
        """Switches one output line (by number, or label on a named card), keeping the others.

        The others are kept from the word this object last wrote, or on a
        simulated card from its written word, or on a card the k40x driver
        serves from the word the driver last wrote to it. Otherwise nothing is
        written and OutputsUnknown is raised: writing one line would switch
        the others off.
        """
        number = _checks.line(self._number("output", line))
        word = self._known_outputs()
        if word is None:
            raise OutputsUnknown(
                f"output {line!r}: the card's other outputs are unknown (they cannot be read "
                "back), so setting one line would switch them off; write all 16 once with "
                "write_outputs(pattern), then set single lines")
        mask = 1 << number
        self.write_outputs(word | mask if on else word & ~mask)

    def _known_outputs(self) -> int | None:
        if self._outputs is not None:
            return self._outputs
        # The simulated card the library was loaded with, else the driver's.
        sim_path = _library.simulation_at_load().get(self._library_file.file_name)
        word = ctypes.c_uint16()
        if not _native.lib().k40x_kept_outputs(
                sim_path.encode() if sim_path else None, _native.FAMILIES[self.family],
                self._base, ctypes.byref(word)):
            return None
        return word.value

    def input(self, line: str | SupportsIndex) -> bool:
        """Reads the inputs and returns whether the given line (number or label) is on."""
        mask = 1 << _checks.line(self._number("input", line))
        return bool(self.read_inputs() & mask)

    def input_events(self, mask: SupportsIndex = 0xFFFF, *, interval: float = 0.01) -> InputEvents:
        """The changes of the inputs in ``mask`` (bit n: input n) from now on, oldest first.

        Where the k40x kernel driver serves the card, these are its edge
        events with the kernel's timestamps, and this process reads no port:
        the driver polls at its poll_hz (1000 a second by default), so a pulse
        shorter than one period can be missed. Elsewhere (the simulated card,
        port instructions) the inputs are read every ``interval`` seconds
        (0.001..60), missing a pulse shorter than that. Close it when done.
        """
        return InputEvents(self._base, _checks.word("mask", mask), self._read_word, interval)

    def wait_for_inputs(self, mask: SupportsIndex = 0xFFFF, timeout: float | None = None, *,
                        interval: float = 0.01) -> InputEvent | None:
        """Waits for the next change of an input in ``mask``, at most ``timeout`` seconds.

        Returns the change, or None when none came in time. Changes before
        the call do not count. See ``input_events`` for where changes come from.
        """
        with self.input_events(mask, interval=interval) as events:
            return events.next_event(timeout)
