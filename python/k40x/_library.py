"""Finds and loads libK406.so.2, libK408.so.1 and libk40x.so.0 and declares their entry points."""

from __future__ import annotations

import ctypes
import os
from dataclasses import dataclass

from .errors import LibraryNotFound

#: Directories (separated by ``os.pathsep``) to load the libraries from instead
#: of the system's library path, e.g. a build tree's ``driver`` and ``legacy``.
LIBRARY_PATH_VARIABLE = "K40X_LIBRARY_PATH"

_u16 = ctypes.c_uint16


@dataclass(frozen=True)
class LibraryFile:
    """A shared library: its file name (the SONAME), its Debian package, its entry points."""

    file_name: str
    debian_package: str
    entry_points: tuple[tuple[str, tuple[type, ...], type | None], ...]
    reaches_ports: bool = True  # the driver libraries; libk40x never touches a port


def _family_entry_points(family: str) -> tuple[tuple[str, tuple[type, ...], type | None], ...]:
    return (
        (f"{family}_DriverInit", (), _u16),
        (f"{family}_DaHex", (_u16, _u16, _u16), _u16),
        (f"{family}_DaFloat", (_u16, _u16, _u16, ctypes.c_float), _u16),
        (f"{family}_DO", (_u16, _u16), None),
        (f"{family}_DI", (_u16,), _u16),
    )


K406 = LibraryFile(
    "libK406.so.2", "libk406-2",
    (("K406_GetDLLVersion", (), _u16),) + _family_entry_points("K406") + _family_entry_points("K408"),
)
K408_LEGACY = LibraryFile(
    "libK408.so.1", "libk408-1",
    (
        ("K408_Get_DLL_Version", (), _u16),
        ("K408_DA", (_u16, _u16, _u16), None),
        ("K408_DO", (_u16, _u16), None),
        ("K408_DI", (_u16,), _u16),
    ),
)

_loaded: dict[str, ctypes.CDLL] = {}
# PORTIO_SIM as it was when this package loaded each library; None when the
# process had loaded the library before, so its port backend may predate us.
_simulation_at_load: dict[str, str | None] = {}


def is_loaded_in_process(library_file: LibraryFile) -> bool:
    """Whether the library is already loaded in this process, by anyone."""
    try:
        ctypes.CDLL(library_file.file_name, mode=os.RTLD_NOLOAD | os.RTLD_LAZY)
    except OSError:
        return False
    return True


def simulation_at_load() -> dict[str, str | None]:
    """For each library this package loaded: the PORTIO_SIM it was loaded under."""
    return dict(_simulation_at_load)


def _how_to_install(library_file: LibraryFile) -> str:
    return (
        f"install the Debian package {library_file.debian_package} "
        f"(sudo apt install {library_file.debian_package}), "
        f"or from a built source tree: sudo cmake --install build && sudo ldconfig; "
        f"or set {LIBRARY_PATH_VARIABLE} to the directory holding {library_file.file_name}"
    )


def _locate(library_file: LibraryFile) -> str:
    directories = os.environ.get(LIBRARY_PATH_VARIABLE)
    if not directories:
        return library_file.file_name  # the dynamic loader's own search
    for directory in directories.split(os.pathsep):
        candidate = os.path.join(directory, library_file.file_name)
        if directory and os.path.exists(candidate):
            return candidate
    raise LibraryNotFound(
        f"{library_file.file_name} is not in {LIBRARY_PATH_VARIABLE}={directories!r}; "
        f"{_how_to_install(library_file)}"
    )


def load(library_file: LibraryFile) -> ctypes.CDLL:
    """Loads the library once per process, with its entry points typed.

    Raises LibraryNotFound, with the way to install it, when it is missing
    or is not the K40x library.
    """
    library = _loaded.get(library_file.file_name)
    if library is not None:
        return library
    path = _locate(library_file)
    loaded_before = is_loaded_in_process(library_file)
    try:
        library = ctypes.CDLL(path, use_errno=True)
    except OSError as error:
        raise LibraryNotFound(
            f"cannot load {library_file.file_name} ({error}); {_how_to_install(library_file)}"
        ) from None
    for name, argtypes, restype in library_file.entry_points:
        try:
            function = getattr(library, name)
        except AttributeError:
            raise LibraryNotFound(
                f"{path} has no entry point {name}; {_how_to_install(library_file)}"
            ) from None
        function.argtypes = argtypes
        function.restype = restype
    _loaded[library_file.file_name] = library
    if library_file.reaches_ports:
        _simulation_at_load[library_file.file_name] = None if loaded_before else os.environ.get("PORTIO_SIM", "")
    return library
