"""Fail-safe arming of a card opened by name, through libk40x."""

from __future__ import annotations

import ctypes
import os
import warnings
from collections.abc import Iterator
from contextlib import contextmanager
from typing import TYPE_CHECKING, Protocol, SupportsIndex, cast

from . import _native
from .errors import FailSafeError

if TYPE_CHECKING:
    from .cards import NamedCard


class _SafeWriter(Protocol):
    """What the safe state is written through: the card this is mixed into."""

    @property
    def channels(self) -> int: ...

    def set_code(self, channel: str | SupportsIndex, code: SupportsIndex) -> None: ...

    def write_outputs(self, pattern: SupportsIndex) -> None: ...


def _write_safe_state(card: _SafeWriter, state: _native.SafeState) -> None:
    # The driver's order: each safe channel, then the output word.
    for channel, code in enumerate(state.codes[:card.channels]):
        if code != _native.SAFE_KEEP:
            card.set_code(channel, code)
    if state.outputs != _native.SAFE_KEEP:
        card.write_outputs(state.outputs)


class FailSafe:
    """``armed()``: the card falls to its safe state if the block fails."""

    _named: NamedCard | None
    _base: int

    @contextmanager
    def armed(self, heartbeat: float | None = None) -> Iterator[None]:
        """Arms the card with its cards file's safe state for the block.

        A normal end of the block disarms it, writing nothing. An exception
        (or the process dying in the block) trips it: with the k40x kernel
        driver, the driver writes the safe state and latches the card until
        ``k40x safe NAME --clear``; and with ``heartbeat`` (seconds, 0.01..60)
        it trips too when no write reaches the card's outputs for that long.
        Without the driver (the simulated card, direct ports), an exception
        writes the safe state here, as ``k40x arm`` does; a RuntimeWarning
        says that the process dying in the block is not covered there.
        Raises ValueError for a card without a safe state or opened by family
        and base, or a heartbeat out of bounds; FailSafeError when the driver
        refuses (armed elsewhere, tripped).
        """
        named = self._named
        if named is None:
            raise ValueError("only a card opened by its name (k40x.open) has a safe state")
        if named.safe_state is None:
            raise ValueError(named.no_safe_state)
        # Out of bounds stays out of bounds, for the library to say which they are.
        milliseconds = 0 if heartbeat is None else min(max(round(heartbeat * 1000), 1), 2**32 - 1)
        library = _native.lib()
        fd = ctypes.c_int(-1)
        status = library.k40x_fail_safe_arm(self._base, ctypes.byref(named.safe_state), milliseconds,
                                            ctypes.byref(fd))
        if status == _native.ERR_ARGUMENT:
            raise ValueError(_native.last_error())
        if status == _native.ERR_NO_FAIL_SAFE:
            yield from self._armed_here(named)
            return
        if status != _native.OK:
            raise FailSafeError(_native.last_error(), status)
        try:
            yield
        except BaseException:
            os.close(fd.value)  # released without a disarm: the driver trips the card
            raise
        if library.k40x_fail_safe_disarm(fd.value) != _native.OK:
            raise FailSafeError(_native.last_error(), _native.ERR_SYSTEM)

    def _armed_here(self, named: NamedCard) -> Iterator[None]:
        warnings.warn(f"{named.name} is not driven through the k40x kernel driver: its safe state "
                      "is written if the block raises, but this process dying in it is not covered",
                      RuntimeWarning, stacklevel=4)
        try:
            yield
        except BaseException:
            assert named.safe_state is not None
            _write_safe_state(cast(_SafeWriter, self), named.safe_state)
            raise
