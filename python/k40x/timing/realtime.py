"""Real-time mode: SCHED_FIFO so that other work cannot delay an update, and
locked memory so that a page fault cannot either."""

from __future__ import annotations

import errno
import os
import warnings
from collections.abc import Iterator
from contextlib import contextmanager
from typing import Literal

from . import _libc

__all__ = ["RealtimeMode", "RealtimeRefused", "realtime_mode"]

#: False: normal priority; True: real time or no run at all; "try": real time
#: where the system allows it, else normal priority with a RuntimeWarning.
RealtimeMode = bool | Literal["try"]


class RealtimeRefused(PermissionError):
    """The system refused real-time mode and the run was not allowed to go on without it.

    Nothing was written. The message says what was refused and what would allow it.
    """


def explain_refusal(what: str, error: int) -> str:
    """The plain words for a refusal of ``what`` ("SCHED_FIFO", "mlockall") with an errno."""
    text = f"{what} refused: {os.strerror(error)}"
    if error == errno.EPERM and what == "SCHED_FIFO":
        text += "; it needs CAP_SYS_NICE (root has it) or a real-time priority limit (ulimit -r)"
    elif error in (errno.EPERM, errno.ENOMEM) and what == "mlockall":
        text += "; it needs CAP_IPC_LOCK (root has it) or a larger locked-memory limit (ulimit -l)"
    return text


def check_mode(mode: object) -> RealtimeMode:
    if mode is True or mode is False or mode == "try":
        return mode  # type: ignore[return-value]
    raise ValueError(f"realtime must be False, True or 'try', not {mode!r}")


def _enter() -> str | None:
    """Asks for SCHED_FIFO (a middle priority, below the kernel's own threads)
    and locks memory; returns None when granted, else the refusal, with
    whatever was granted given back."""
    policy = os.sched_getscheduler(0)
    param = os.sched_getparam(0)
    priority = (os.sched_get_priority_min(os.SCHED_FIFO) + os.sched_get_priority_max(os.SCHED_FIFO)) // 2
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(priority))
    except OSError as error:
        return explain_refusal("SCHED_FIFO", error.errno or errno.EPERM)
    try:
        _libc.lock_memory()
    except OSError as error:
        os.sched_setscheduler(0, policy, param)
        return explain_refusal("mlockall", error.errno or errno.ENOMEM)
    return None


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
    policy = os.sched_getscheduler(0)
    param = os.sched_getparam(0)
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
        _libc.unlock_memory()
        os.sched_setscheduler(0, policy, param)
