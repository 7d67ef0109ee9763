"""Real-time mode: SCHED_FIFO so that other work cannot delay an update, and
locked memory so that a page fault cannot either."""

from __future__ import annotations

import warnings
from collections.abc import Iterator
from contextlib import contextmanager
from typing import Literal

from .. import _native

__all__ = ["RealtimeMode", "RealtimeRefused", "realtime_mode"]

#: False: normal priority; True: real time or no run at all; "try": real time
#: where the system allows it, else normal priority with a RuntimeWarning.
RealtimeMode = bool | Literal["try"]


class RealtimeRefused(PermissionError):
    """The system refused real-time mode and the run was not allowed to go on without it.

    Nothing was written. The message says what was refused and what would allow it.
    """


def check_mode(mode: object) -> RealtimeMode:
    if mode is True or mode is False or mode == "try":
        return mode  # type: ignore[return-value]
    raise ValueError(f"realtime must be False, True or 'try', not {mode!r}")


def _enter() -> str | None:
    """Asks libk40x for real-time mode; None when granted, else the refusal and
    what would allow it, with whatever was granted given back."""
    library = _native.lib()
    if library.k40x_realtime_enter() == _native.OK:
        return None
    return _native.last_error()


@contextmanager
def realtime_mode(mode: RealtimeMode) -> Iterator[bool]:
    """Runs the block in real-time mode as ``mode`` asks; yields whether it was granted.

    Raises RealtimeRefused before the block when the mode is True and the
    system refuses. Afterwards the process's scheduling is put back and its
    memory unlocked.
    """
    if mode is False:
        yield False
        return
    refusal = _enter()
    if refusal is not None:
        if mode is True:
            raise RealtimeRefused(f"real-time mode refused, nothing written: {refusal}. "
                                  "With realtime='try' the run goes on at normal priority.")
        warnings.warn(f"real-time mode refused, going on at normal priority: {refusal}",
                      RuntimeWarning, stacklevel=5)  # at the caller of ramp or play
        yield False
        return
    try:
        yield True
    finally:
        _native.lib().k40x_realtime_leave()
