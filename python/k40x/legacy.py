"""LegacyCard: a K408 card through the legacy libK408.so.1."""

from __future__ import annotations

from typing import SupportsIndex

from . import _checks, _library
from ._lines import DigitalLines
from .errors import ERR_CHANNEL, ChannelError
from .layout import layouts

__all__ = ["LegacyCard"]



class LegacyCard(DigitalLines):
    """A K408 card driven through libK408, for rigs that still depend on it.

    The legacy library has no initialisation entry point, so opening one
    cannot tell whether the process reaches the ports. Its digital registers
    carry their bytes the other way round from libK406's K408.
    """

    _library_file = _library.K408_LEGACY

    def __init__(self, base: SupportsIndex) -> None:
        self._base = _checks.port("base", base)
        self._library = _library.load(_library.K408_LEGACY)
        self._layout = layouts()["K408 legacy"]
        self._write_word = self._library.K408_DO
        self._read_word = self._library.K408_DI

    def __repr__(self) -> str:
        return f"LegacyCard({self._base:#x})"

    @property
    def version(self) -> int:
        """libK408's version, 0x0102."""
        return int(self._library.K408_Get_DLL_Version())

    def set_code(self, channel: SupportsIndex, code: SupportsIndex) -> None:
        """Writes a raw 12-bit code (0..0xFFF) to channel 0..7.

        The library silently ignores a channel of 8 or more; this raises
        ChannelError (code 23, as libK406 reports it) instead.
        """
        channel = _checks.channel(channel)
        code = _checks.integer("code", code, 0xFFF, "a 12-bit code 0..0xFFF")
        if channel >= self.channels:
            raise ChannelError(f"channel {channel}: the K408 has channels 0..{self.channels - 1}",
                               ERR_CHANNEL)
        self._library.K408_DA(self._base, channel, code)
