"""The exceptions the package raises for the cards and their libraries."""

from __future__ import annotations

__all__ = [
    "ERR_CHANNEL",
    "ERR_CONFIG_CODE",
    "ERR_PORT_ACCESS",
    "CardError",
    "ChannelError",
    "ConfigError",
    "FailSafeError",
    "LibraryNotFound",
    "NoPortAccess",
    "OutputsUnknown",
    "PortSpaceFileError",
]

#: Result codes of libK406, as its header defines them.
ERR_PORT_ACCESS = 1
ERR_CONFIG_CODE = 15
ERR_CHANNEL = 23


class CardError(Exception):
    """A call the library refused; ``code`` is the library's result code."""

    def __init__(self, message: str, code: int) -> None:
        super().__init__(message)
        #: The library's result code (``ErrChannel`` 23, ``ErrConfigCode`` 15).
        self.code = code


class ChannelError(CardError):
    """The channel is not below the family's channel count (result 23)."""


class ConfigError(CardError):
    """The range's config code is above 3 (result 15)."""


class NoPortAccess(OSError):
    """This process cannot reach the ports: DriverInit returned ``ErrPortAccess``.

    Either run with port access (a member of the group ``k40x`` with the k40x
    kernel driver loaded, or root, or CAP_SYS_RAWIO), or set ``PORTIO_SIM`` to
    a simulated port space file before the first card is opened;
    ``k40x doctor`` says what is missing.
    """


class LibraryNotFound(OSError):
    """libK406.so.2 or libK408.so.1 could not be loaded; the message says how to install it."""


class PortSpaceFileError(OSError):
    """A file that is not a usable simulated port space (wrong magic, version, length)."""


class OutputsUnknown(RuntimeError):
    """A single output line cannot be set: the card's other outputs are unknown.

    The outputs cannot be read back; write the whole word once with
    ``write_outputs`` (or use a simulated card) before setting single lines.
    """


class FailSafeError(RuntimeError):
    """The driver refused to arm or disarm the card; ``code`` is libk40x's result.

    ``K40X_ERR_BUSY`` (22): another program holds the card armed;
    ``K40X_ERR_TRIPPED`` (23): the card is tripped (``k40x safe NAME --clear``).
    """

    def __init__(self, message: str, code: int) -> None:
        super().__init__(message)
        self.code = code
