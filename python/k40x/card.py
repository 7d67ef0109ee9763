"""Card: a K406 or K408 card through libK406.so.2."""

from __future__ import annotations

import ctypes
from typing import SupportsIndex

from . import _checks, _library
from ._fail_safe import FailSafe
from ._lines import DigitalLines
from ._timed_output import TimedOutput
from .errors import (ERR_CHANNEL, ERR_CONFIG_CODE, ERR_PORT_ACCESS, CardError, ChannelError,
                     ConfigError, NoPortAccess)
from .layout import layout
from .ranges import config_code, ranges

__all__ = ["Card"]


class Card(DigitalLines, TimedOutput, FailSafe):
    """One card at a base port address, driven through libK406.

    ``family`` is "K406" (6 channels) or "K408" (8 channels). Opening loads
    the library and raises NoPortAccess when this process cannot reach the
    ports; every call then goes straight to the card. ``ramp`` and ``play``
    put out volts at timed updates (see TimedOutput). On a card opened by
    name, ``with card.armed():`` makes it fall safe if the block fails.
    """

    _library_file = _library.K406

    def __init__(self, family: str, base: SupportsIndex) -> None:
        if not isinstance(family, str):
            raise TypeError(f"family must be a string such as 'K408', not {type(family).__name__}")
        self._base = _checks.port("base", base)
        # The driver first: without it, that is what to install.
        self._library = _library.load(_library.K406)
        self._layout = layout(family, legacy_allowed=False)
        prefix = self._layout.name
        self._da_hex = getattr(self._library, f"{prefix}_DaHex")
        self._da_float = getattr(self._library, f"{prefix}_DaFloat")
        self._write_word = getattr(self._library, f"{prefix}_DO")
        self._read_word = getattr(self._library, f"{prefix}_DI")
        if getattr(self._library, f"{prefix}_DriverInit")() == ERR_PORT_ACCESS:
            raise NoPortAccess(
                "no port access: join the group k40x (with the k40x kernel driver loaded), "
                "or run as root or with CAP_SYS_RAWIO, or set PORTIO_SIM to a simulated "
                "port space file before the first card is opened; k40x doctor says what "
                "is missing"
            )

    def __repr__(self) -> str:
        if self._named:
            return f"k40x.open({self._named.name!r})"
        return f"Card({self.family!r}, {self._base:#x})"

    @property
    def library_version(self) -> int:
        """libK406's version, 0x0200."""
        return int(self._library.K406_GetDLLVersion())

    def set_volts(self, channel: str | SupportsIndex, volts: float,
                  range: str | SupportsIndex | None = None, *, wrap: bool = False) -> None:
        """Sets a channel to a voltage in the range its hardware is set to.

        ``range`` is a range's name or config code (``k40x.RANGES`` lists
        them); on a card opened by name it defaults to the cards file's range
        for the channel (a RuntimeWarning when a given one differs), and the
        channel may be given by its label. A voltage outside the range (as the single-precision value the
        library gets) raises ValueError; with ``wrap=True`` it goes to the
        library, whose code wraps around past the range's end.
        Raises ChannelError or ConfigError when the library refuses the call.
        """
        channel = _checks.channel(self._number("channel", channel))
        volts = _checks.real("volts", volts)
        config = config_code(self._range_for(channel, range))
        single = ctypes.c_float(volts).value
        if not wrap and config < len(ranges()):
            limits = ranges()[config]
            if not limits.low <= single <= limits.high:
                raise ValueError(f"volts {volts!r} is outside the range {limits.name} V "
                                 "(wrap=True lets the library wrap the code around)")
        self._check(self._da_float(self._base, channel, config, single), channel, config)

    def set_code(self, channel: str | SupportsIndex, code: SupportsIndex) -> None:
        """Writes a raw 12-bit code (0..0xFFF) to a channel, by number or label."""
        channel = _checks.channel(self._number("channel", channel))
        code = _checks.integer("code", code, 0xFFF, "a 12-bit code 0..0xFFF")
        self._check(self._da_hex(self._base, channel, code), channel)

    def _check(self, result: int, channel: int, config: int | None = None) -> None:
        if result == ERR_CHANNEL:
            raise ChannelError(f"channel {channel}: the {self.family} has channels "
                               f"0..{self.channels - 1}", result)
        if result == ERR_CONFIG_CODE:
            raise ConfigError(f"range config code {config} is above {len(ranges()) - 1}", result)
        if result != 0:
            raise CardError(f"libK406 returned {result}", result)
