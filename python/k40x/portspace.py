"""SimulatedPortSpace: the file behind PORTIO_SIM, read and driven from Python.

libk40x maps the file exactly as the port layer does (see portio/simfile.h
for its layout): two planes of one byte per port, the bytes last written to
each port and the bytes a read of each port returns, then a trace of the
latest accesses.
"""

from __future__ import annotations

import ctypes
import errno
import os
from typing import TYPE_CHECKING, NamedTuple, SupportsIndex

from . import _checks, _native
from .errors import PortSpaceFileError

if TYPE_CHECKING:
    from .card_view import CardView

__all__ = ["Access", "DEFAULT_CAPACITY", "SimulatedPortSpace", "TRACE_OFFSET", "file_size"]


def file_size(capacity: int) -> int:
    """The length of a file whose trace holds ``capacity`` entries."""
    return int(_native.lib().k40x_portspace_file_size(capacity))


def __getattr__(name: str) -> int:
    # Read from the library on first use, so that importing the package loads none.
    if name == "DEFAULT_CAPACITY":
        return int(_native.lib().k40x_portspace_default_capacity())
    if name == "TRACE_OFFSET":
        return int(_native.lib().k40x_portspace_trace_offset())
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


class Access(NamedTuple):
    """One port access as the trace records it."""

    number: int  #: its place among all accesses to the file, from 0
    port: int
    value: int  #: the byte written, or the byte the read returned
    kind: str  #: "W" for a write, "R" for a read


class SimulatedPortSpace:
    """A simulated port space file, mapped shared: what programs wrote, what they read.

    Opens the file at ``path``, creating and laying it out when it is missing
    or empty (unless ``create`` is false). Every process that has the file
    mapped sees changes at once. Raises PortSpaceFileError for a file that is
    not a simulated port space, OSError when it cannot be opened.
    """

    def __init__(self, path: str | os.PathLike[str], *, create: bool = True) -> None:
        self._handle: int | None = None
        self._path = os.fspath(path)
        self._library = _native.lib()
        handle = ctypes.c_void_p()
        ctypes.set_errno(0)
        status = self._library.k40x_portspace_open(os.fsencode(self._path), int(create), ctypes.byref(handle))
        if status == _native.ERR_PORT_SPACE:
            raise PortSpaceFileError(_native.last_error())
        if status != _native.OK:
            error = ctypes.get_errno() or errno.EIO
            raise OSError(error, os.strerror(error), self._path)
        self._handle = handle.value

    def _space(self) -> int:
        if self._handle is None:
            raise ValueError(f"{self!r} is closed")
        return self._handle

    def close(self) -> None:
        """Unmaps the file; the object is unusable afterwards."""
        if self._handle is not None:
            self._library.k40x_portspace_close(self._handle)
            self._handle = None

    def __del__(self) -> None:
        self.close()

    def __enter__(self) -> SimulatedPortSpace:
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"SimulatedPortSpace({self._path!r})"

    @property
    def path(self) -> str:
        """The file's name."""
        return self._path

    @property
    def capacity(self) -> int:
        """How many of the latest accesses the trace keeps."""
        return int(self._library.k40x_portspace_capacity(self._space()))

    def written(self, port: SupportsIndex) -> int:
        """The last byte written to a port (0 if none was)."""
        return int(self._library.k40x_portspace_written(self._space(), _checks.port("port", port)))

    def input(self, port: SupportsIndex) -> int:
        """The byte a read of the port returns."""
        return int(self._library.k40x_portspace_input(self._space(), _checks.port("port", port)))

    def set_input(self, port: SupportsIndex, value: SupportsIndex) -> None:
        """Sets the byte every later read of the port returns."""
        self._library.k40x_portspace_set_input(self._space(), _checks.port("port", port),
                                               _checks.byte("value", value))

    @property
    def access_count(self) -> int:
        """The number of port accesses made through the file so far, by every process."""
        return int(self._library.k40x_portspace_access_count(self._space()))

    def trace(self, since: int = 0) -> list[Access]:
        """The accesses numbered ``since`` up to now, oldest first.

        Only the last ``capacity`` accesses are kept; older ones are left out.
        """
        space = self._space()
        batch = (_native.AccessInfo * 4096)()
        accesses: list[Access] = []
        following = ctypes.c_uint64(max(since, 0))
        while True:
            stored = self._library.k40x_portspace_trace(space, following.value, batch, len(batch),
                                                        ctypes.byref(following))
            accesses += [Access(a.number, a.port, a.value, a.kind.decode("latin-1")) for a in batch[:stored]]
            if stored < len(batch):
                return accesses

    def reset(self) -> None:
        """Zeroes both planes, the trace and the access count: a fresh card in the same file.

        Programs that have the file mapped keep working on it. Call it only
        while no program is making accesses.
        """
        self._library.k40x_portspace_reset(self._space())

    def card(self, family: str, base: SupportsIndex) -> CardView:
        """A view of one card: "K406", "K408" (as libK406 drives it) or "K408 legacy"."""
        from .card_view import CardView

        return CardView(self, family, base)

    def _card_state(self, family: str, base: int) -> _native.CardState:
        state = _native.CardState()
        self._library.k40x_portspace_card(self._space(), _native.FAMILIES[family], base, ctypes.byref(state))
        return state

    def _set_card_inputs(self, family: str, base: int, word: int) -> None:
        self._library.k40x_portspace_set_inputs(self._space(), _native.FAMILIES[family], base, word)
