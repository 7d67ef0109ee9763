"""SimulatedPortSpace: the file behind PORTIO_SIM, read and driven from Python.

Layout, all integers little-endian (the same file the port layer maps):

======  =====  ===============================================================
offset  size   content
======  =====  ===============================================================
0       8      magic ``PORTSIM1``
8       4      layout version, 1
12      4      trace capacity C, in entries (65536 in files created here)
16      8      access count, updated atomically
24      40     reserved, zero
64      65536  written plane: the last byte written to each port
65600   65536  input plane: the byte a read of each port returns
131136  4*C    trace: access n is entry n mod C: port (16 bits), value, kind
======  =====  ===============================================================
"""

from __future__ import annotations

import ctypes
import fcntl
import mmap
import os
import struct
import sys
from typing import TYPE_CHECKING, NamedTuple, SupportsIndex

from . import _checks
from .errors import PortSpaceFileError

if TYPE_CHECKING:
    from .card_view import CardView

__all__ = ["Access", "SimulatedPortSpace", "file_size"]

MAGIC = b"PORTSIM1"
LAYOUT_VERSION = 1
DEFAULT_CAPACITY = 65536
_HEADER = struct.Struct("<8sII")  # magic, version, capacity
_HEADER_SIZE = 64
COUNT_OFFSET = 16
WRITTEN_OFFSET = 64
INPUT_OFFSET = WRITTEN_OFFSET + 65536
TRACE_OFFSET = INPUT_OFFSET + 65536


def file_size(capacity: int) -> int:
    """The length of a file whose trace holds ``capacity`` entries."""
    return TRACE_OFFSET + 4 * capacity


class Access(NamedTuple):
    """One port access as the trace records it."""

    number: int  #: its place among all accesses to the file, from 0
    port: int
    value: int  #: the byte written, or the byte the read returned
    kind: str  #: "W" for a write, "R" for a read


def _lay_out(fd: int) -> None:
    # The magic goes last, so that a reader that does not take the lock never
    # sees a valid magic on a half-made file.
    os.ftruncate(fd, file_size(DEFAULT_CAPACITY))
    header = _HEADER.pack(MAGIC, LAYOUT_VERSION, DEFAULT_CAPACITY).ljust(_HEADER_SIZE, b"\0")
    os.pwrite(fd, header[8:], 8)
    os.pwrite(fd, MAGIC, 0)


def _check_header(fd: int, path: str) -> int:
    """Returns the capacity of a valid file, or raises saying what is wrong."""
    size = os.fstat(fd).st_size
    if size < TRACE_OFFSET:
        raise PortSpaceFileError(f"{path}: the file is truncated (shorter than its layout)")
    magic: bytes
    version: int
    capacity: int
    magic, version, capacity = _HEADER.unpack(os.pread(fd, _HEADER.size, 0))
    if magic != MAGIC:
        raise PortSpaceFileError(f"{path}: not a simulated port space (no PORTSIM1 magic)")
    if version != LAYOUT_VERSION:
        raise PortSpaceFileError(f"{path}: unsupported layout version {version}")
    if capacity == 0:
        raise PortSpaceFileError(f"{path}: trace capacity is 0")
    if size < file_size(capacity):
        raise PortSpaceFileError(f"{path}: the file is truncated (shorter than its layout)")
    return capacity


def _map(path: str, create: bool) -> tuple[mmap.mmap, int]:
    flags = os.O_RDWR | os.O_CLOEXEC | (os.O_CREAT if create else 0)
    fd = os.open(path, flags, 0o666)
    try:
        # Exclusive while a creator may lay the file out; shared is enough to map.
        fcntl.flock(fd, fcntl.LOCK_EX if create else fcntl.LOCK_SH)
        if os.fstat(fd).st_size == 0:
            if not create:
                raise PortSpaceFileError(f"{path}: the file is empty")
            _lay_out(fd)
        capacity = _check_header(fd, path)
        return mmap.mmap(fd, file_size(capacity), mmap.MAP_SHARED), capacity
    finally:
        # The mapping holds a duplicate of the descriptor, and with it the lock.
        fcntl.flock(fd, fcntl.LOCK_UN)
        os.close(fd)


class SimulatedPortSpace:
    """A simulated port space file, mapped shared: what programs wrote, what they read.

    Opens the file at ``path``, creating and laying it out when it is missing
    or empty (unless ``create`` is false). Every process that has the file
    mapped sees changes at once. Raises PortSpaceFileError for a file that is
    not a simulated port space, OSError when it cannot be opened.
    """

    def __init__(self, path: str | os.PathLike[str], *, create: bool = True) -> None:
        self._path = os.fspath(path)
        self._map, self._capacity = _map(self._path, create)
        self._count = ctypes.c_uint64.from_buffer(self._map, COUNT_OFFSET)
        self._trace = (ctypes.c_uint32 * self._capacity).from_buffer(self._map, TRACE_OFFSET)

    def close(self) -> None:
        """Unmaps the file; the object is unusable afterwards."""
        if self._map.closed:
            return
        del self._count, self._trace  # views pin the mapping
        self._map.close()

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
        return self._capacity

    def written(self, port: SupportsIndex) -> int:
        """The last byte written to a port (0 if none was)."""
        return self._map[WRITTEN_OFFSET + _checks.port("port", port)]

    def input(self, port: SupportsIndex) -> int:
        """The byte a read of the port returns."""
        return self._map[INPUT_OFFSET + _checks.port("port", port)]

    def set_input(self, port: SupportsIndex, value: SupportsIndex) -> None:
        """Sets the byte every later read of the port returns."""
        self._map[INPUT_OFFSET + _checks.port("port", port)] = _checks.byte("value", value)

    @property
    def access_count(self) -> int:
        """The number of port accesses made through the file so far, by every process."""
        # One 64-bit load where the processor has one; where it takes two
        # (32-bit x86) a load torn by a concurrent increment differs from the
        # next, and a count only grows.
        value = self._count.value
        for _ in range(1000):
            again = self._count.value
            if again == value:
                break
            value = again
        return value if sys.byteorder == "little" else int.from_bytes(value.to_bytes(8, "big"), "little")

    def trace(self, since: int = 0) -> list[Access]:
        """The accesses numbered ``since`` up to now, oldest first.

        Only the last ``capacity`` accesses are kept; older ones are left out.
        """
        end = self.access_count
        start = max(since, end - self._capacity, 0)
        accesses = []
        for number in range(start, end):
            entry = self._trace[number % self._capacity]
            if sys.byteorder != "little":
                entry = int.from_bytes(entry.to_bytes(4, "big"), "little")
            accesses.append(Access(number, entry & 0xFFFF, entry >> 16 & 0xFF, chr(entry >> 24)))
        return accesses

    def reset(self) -> None:
        """Zeroes both planes, the trace and the access count: a fresh card in the same file.

        Programs that have the file mapped keep working on it. Call it only
        while no program is making accesses.
        """
        self._map[WRITTEN_OFFSET:TRACE_OFFSET] = bytes(TRACE_OFFSET - WRITTEN_OFFSET)
        self._map[TRACE_OFFSET:file_size(self._capacity)] = bytes(4 * self._capacity)
        self._count.value = 0

    def card(self, family: str, base: SupportsIndex) -> CardView:
        """A view of one card: "K406", "K408" (as libK406 drives it) or "K408 legacy"."""
        from .card_view import CardView

        return CardView(self, family, base)
