"""Input events: each change of some of a card's inputs, through libk40x's
input watch (the kernel driver's edge events where it serves the card, else
a poll through the card's own library)."""

from __future__ import annotations

import ctypes
import math
from collections.abc import Callable, Iterator
from dataclasses import dataclass
from typing import Literal

from . import _native
from .errors import CardError


@dataclass(frozen=True)
class InputEvent:
    """One change of one input line."""

    line: int  # 0..15
    rising: bool  # went high; else went low
    time_ns: int  # time.time_ns()'s clock: the kernel's time of the edge, or of the read that saw it
    source: Literal["kernel", "poll"]


class InputEvents(Iterator[InputEvent]):
    """The changes of the inputs in a mask, oldest first, from when it was made.

    Iterating waits for each change for good; ``next_event(timeout)`` waits
    at most ``timeout`` seconds. Close it (or use it in a ``with`` block) to
    stop watching: the driver stops polling once nobody watches.
    """

    _handle: int | None = None  # until the library opened the watch

    def __init__(self, base: int, mask: int, read_word: Callable[[int], int], interval: float) -> None:
        if not 0 < mask <= 0xFFFF:
            raise ValueError(f"mask {mask!r}: expected 1..0xFFFF, a bit for each input watched")
        if not 0.001 <= interval <= 60:
            raise ValueError(f"interval {interval!r}: expected 0.001..60 seconds")
        self._lib = _native.lib()
        # Kept alive as long as the watch: the library calls it on each poll.
        self._read = _native.ReadFunction(lambda _context: read_word(base) & 0xFFFF)
        poller = _native.InputPoller(None, self._read, round(interval * 1e9))
        handle = ctypes.c_void_p()
        if self._lib.k40x_inputs_open(base, mask, ctypes.byref(poller), 0, ctypes.byref(handle)) != _native.OK:
            raise CardError(f"cannot watch the inputs: {_native.last_error()}", -1)
        self._handle = handle.value

    @property
    def source(self) -> Literal["kernel", "poll"]:
        """"kernel" for the driver's edge events, "poll" for reads through the card's library."""
        return "kernel" if self._lib.k40x_inputs_source(self._live()) == _native.INPUTS_KERNEL else "poll"

    @property
    def word(self) -> int:
        """The watched inputs as of the last change handed out (others 0)."""
        return int(self._lib.k40x_inputs_word(self._live()))

    def next_event(self, timeout: float | None = None) -> InputEvent | None:
        """The next change, waiting up to ``timeout`` seconds (None: for good); None if none came."""
        wait_ns = -1 if timeout is None else max(0, math.ceil(timeout * 1e9))
        event = _native.InputEventInfo()
        got = self._lib.k40x_inputs_next(self._live(), wait_ns, ctypes.byref(event))
        if got < 0:
            raise CardError(f"waiting for the inputs: {_native.last_error()}", got)
        if got == 0:
            return None
        return InputEvent(int(event.line), bool(event.rising), int(event.time_ns),
                          "kernel" if event.source == _native.INPUTS_KERNEL else "poll")

    def __next__(self) -> InputEvent:
        event = self.next_event()
        assert event is not None  # no timeout
        return event

    def close(self) -> None:
        if self._handle is not None:
            self._lib.k40x_inputs_close(self._handle)
            self._handle = None

    def __enter__(self) -> InputEvents:
        return self

    def __exit__(self, *_exception: object) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    def _live(self) -> int:
        if self._handle is None:
            raise ValueError("the input events are closed")
        return self._handle
