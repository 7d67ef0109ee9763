"""Named cards: the cards file, read by libk40x, and the cards it names.

The file is ``/etc/k40x/cards.toml``, or the one ``K40X_CARDS`` names; then
``$XDG_CONFIG_HOME/k40x/cards.toml`` (``~/.config/k40x/cards.toml``) when it
exists, whose cards replace those of the same name. The format and every
rule are those of the k40x tool (``k40x cards --help``), whose reader this
is, so a bad file is refused with the same line: ``CardsFileError``, naming
the file, the line and the key.
"""

from __future__ import annotations

import ctypes
from dataclasses import dataclass, field

from . import _native
from .layout import layouts

__all__ = ["CardsFileError", "NamedCard", "find_card", "load_cards", "read_cards_file"]

_FAMILY_NAMES = {number: name for name, number in _native.FAMILIES.items()}


class CardsFileError(ValueError):
    """A cards file that cannot be read or breaks a rule; nothing of it is used.

    ``str()`` is the one line every program prints: "PATH:LINE: KEY: what".
    ``path`` and ``line`` (None for an unreadable file) say where.
    """

    def __init__(self, message: str, path: str, line: int | None) -> None:
        super().__init__(message)
        self.path = path
        self.line = line


@dataclass
class NamedCard:
    """A card of the cards file: family, base, its channels' ranges and the labels."""

    name: str
    family: str = "K406"
    base: int = 0
    range: int | None = None  # config code of every channel without its own
    channel_ranges: dict[int, int] = field(default_factory=dict)
    labels: dict[str, dict[int, str]] = field(
        default_factory=lambda: {"channel": {}, "output": {}, "input": {}})
    file: str = ""
    line: int = 0  # of its table
    base_line: int = 0
    # The safe state a trip writes, as libk40x gives it: each safe channel's
    # code, the output word; None when the file gives the card none.
    safe_state: _native.SafeState | None = field(default=None, repr=False, compare=False)
    no_safe_state: str = field(default="", repr=False, compare=False)  # why not, when None
    outputs: int | None = None  # the word the outputs hold when the driver loads, if given
    any_base: bool = False  # the window may lie outside 0x100..0x3FF

    def channel_range(self, channel: int) -> int | None:
        """The channel's own range's config code, else the card's, else None."""
        return self.channel_ranges.get(channel, self.range)

    def find(self, kind: str, text: str) -> int | None:
        """A channel, output or input ("channel", "output", "input") by number or label."""
        if "\0" in text:  # the C string would end there
            return None
        number = _native.lib().k40x_named_card_find(
            ctypes.byref(self._info()), _native.LINE_KINDS[kind], text.encode("utf-8", "replace"))
        return None if number < 0 else int(number)

    def _info(self) -> _native.NamedCardInfo:
        """The family and labels as the library reads a card."""
        info = _native.NamedCardInfo()
        info.family = _native.FAMILIES[self.family]
        for kind, labels in (("channel", info.channel_labels), ("output", info.output_labels),
                             ("input", info.input_labels)):
            for n, label in self.labels[kind].items():
                if 0 <= n < len(labels):
                    labels[n] = label.encode()
        return info

    def window(self) -> str:
        """"0x2C0..0x2D1": the ports the card answers on."""
        return f"0x{self.base:X}..0x{self.base + layouts()[self.family].window - 1:X}"


def _card(info: _native.NamedCardInfo, handle: ctypes.c_void_p, index: int) -> NamedCard:
    def labelled(labels: ctypes.Array[ctypes.c_char_p]) -> dict[int, str]:
        return {n: _native.text(label) for n, label in enumerate(labels) if label}

    family = _FAMILY_NAMES[info.family]
    channels = range(layouts()[family].channels)
    state = _native.SafeState()
    safe: _native.SafeState | None = state
    no_safe = ""
    if _native.lib().k40x_cards_safe_state(handle, index, ctypes.byref(state)) != _native.OK:
        safe, no_safe = None, _native.last_error()
    return NamedCard(
        _native.text(info.name), family, info.base, None if info.range < 0 else info.range,
        {n: info.channel_ranges[n] for n in channels if info.channel_ranges[n] >= 0},
        {"channel": labelled(info.channel_labels), "output": labelled(info.output_labels),
         "input": labelled(info.input_labels)},
        _native.text(info.file), info.line, info.base_line, safe, no_safe,
        outputs=None if info.outputs < 0 else info.outputs, any_base=bool(info.any_base))


def _cards(status: int, handle: ctypes.c_void_p, path: str | None) -> list[NamedCard]:
    library = _native.lib()
    if status != _native.OK:
        message = _native.last_error()
        line = library.k40x_last_error_line() or None
        raise CardsFileError(message, path if path is not None else message.split(":")[0], line)
    try:
        cards = []
        for index in range(library.k40x_cards_count(handle)):
            info = _native.NamedCardInfo()
            library.k40x_cards_get(handle, index, ctypes.byref(info))
            cards.append(_card(info, handle, index))
        return cards
    finally:
        library.k40x_cards_free(handle)


def read_cards_file(path: str) -> list[NamedCard]:
    """One file from disk; unreadable is a CardsFileError too."""
    handle = ctypes.c_void_p()
    status = _native.lib().k40x_cards_read_file(path.encode(), ctypes.byref(handle))
    return _cards(status, handle, path)


def load_cards() -> list[NamedCard]:
    """The named cards of every file read; CardsFileError for a bad or unreadable one."""
    handle = ctypes.c_void_p()
    status = _native.lib().k40x_cards_load(ctypes.byref(handle))
    return _cards(status, handle, None)


def find_card(cards: list[NamedCard], name: str) -> NamedCard | None:
    """The card of that name, letter case aside as the cards file has it."""
    same_name = _native.lib().k40x_same_name
    wanted = name.encode("utf-8", "replace")
    return next((c for c in cards if same_name(c.name.encode(), wanted)), None)
