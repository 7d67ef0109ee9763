"""The few libc calls timed output needs that Python's standard library lacks."""

from __future__ import annotations

import ctypes
import ctypes.util
import errno
import os

_CLOCK_MONOTONIC = 1
_TIMER_ABSTIME = 1
_PR_SET_TIMERSLACK = 29
_PR_GET_TIMERSLACK = 30
_MCL_CURRENT = 1
_MCL_FUTURE = 2
_NS_PER_SECOND = 1_000_000_000


class _Timespec(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_long), ("tv_nsec", ctypes.c_long)]


_libc = ctypes.CDLL(ctypes.util.find_library("c") or "libc.so.6", use_errno=True)
_libc.clock_nanosleep.argtypes = (ctypes.c_int, ctypes.c_int, ctypes.POINTER(_Timespec),
                                  ctypes.POINTER(_Timespec))
_libc.clock_nanosleep.restype = ctypes.c_int
_libc.prctl.argtypes = (ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong)
_libc.prctl.restype = ctypes.c_int
_libc.mlockall.argtypes = (ctypes.c_int,)
_libc.munlockall.argtypes = ()


def sleep_until(deadline_ns: int) -> bool:
    """Sleeps until an absolute time on CLOCK_MONOTONIC (time.monotonic_ns's clock).

    Returns False when a signal cut the sleep short (EINTR), so the caller
    can run the signal's handler and look again; True when the time came.
    """
    at = _Timespec(deadline_ns // _NS_PER_SECOND, deadline_ns % _NS_PER_SECOND)
    result = int(_libc.clock_nanosleep(_CLOCK_MONOTONIC, _TIMER_ABSTIME, ctypes.byref(at), None))
    if result not in (0, errno.EINTR):
        raise OSError(result, f"clock_nanosleep: {os.strerror(result)}")
    return result == 0


def timer_slack() -> int:
    """This thread's timer slack in ns: how late the kernel may wake it to batch wake-ups."""
    return int(_libc.prctl(_PR_GET_TIMERSLACK, 0, 0, 0, 0))


def set_timer_slack(ns: int) -> None:
    _libc.prctl(_PR_SET_TIMERSLACK, ns, 0, 0, 0)


def lock_memory() -> None:
    """mlockall of present and future pages; raises OSError with errno on refusal."""
    if _libc.mlockall(_MCL_CURRENT | _MCL_FUTURE) != 0:
        error = ctypes.get_errno()
        raise OSError(error, os.strerror(error))


def unlock_memory() -> None:
    _libc.munlockall()
