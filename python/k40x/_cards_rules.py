"""The rules of the cards file: one table of keys and the checks of their values.

The same table and messages as the C++ reader (card/cards_rules.cpp), so
that every program refuses a bad file with the same line.
"""

from __future__ import annotations

import re
from typing import NamedTuple

from .layout import LAYOUTS
from .ranges import RANGES

#: Where a key sits: [NAME], [NAME.channel.N], [NAME.output.N] / [NAME.input.N].
CARD, CHANNEL, LINE = "card", "channel", "line"


class KeyRule(NamedTuple):
    level: str
    key: str
    kind: str  # family, base, range, label, channels, lines, word, flag
    missing: str  # for a required key: what it is; "" when optional


RULES = (
    KeyRule(CARD, "family", "family", "K406 or K408"),
    KeyRule(CARD, "base", "base", "the card's base port address"),
    KeyRule(CARD, "range", "range", ""),
    KeyRule(CARD, "channel", "channels", ""),
    KeyRule(CARD, "output", "lines", ""),
    KeyRule(CARD, "input", "lines", ""),
    KeyRule(CARD, "outputs", "word", ""),
    KeyRule(CARD, "any_base", "flag", ""),
    KeyRule(CHANNEL, "range", "range", ""),
    KeyRule(CHANNEL, "label", "label", ""),
    KeyRule(LINE, "label", "label", ""),
)

DIGITAL_LINES = 16
WINDOWS = {"K406": 16, "K408": 18}  # ports from the base a card answers on

_WORD = re.compile(r"[A-Za-z0-9_-]+")
_NUMBER = re.compile(r"0|[1-9][0-9]*")


def find_rule(level: str, key: str) -> KeyRule | None:
    return next((r for r in RULES if r.level == level and r.key == key), None)


def keys_of(level: str) -> str:
    """"family, base, range, channel, output or input": the keys of a level."""
    keys = [r.key for r in RULES if r.level == level]
    return keys[0] if len(keys) == 1 else ", ".join(keys[:-1]) + " or " + keys[-1]


def quoted(text: str) -> str:
    """Text in double quotes, control characters as \\xNN: a message stays one line."""
    return '"' + "".join(f"\\x{ord(c):02x}" if ord(c) < 0x20 or ord(c) == 0x7F else c
                         for c in text) + '"'


def _hex(value: int) -> str:
    return str(value) if value < 0 else f"0x{value:X}"


def family_of(text: str) -> str | None:
    """"K406" or "K408" for those words in any letter case."""
    upper = text.upper()
    return upper if upper in WINDOWS else None


def check_name(name: str) -> str | None:
    if not _WORD.fullmatch(name) or name[0] == "-":
        return f"{quoted(name)} is not a card name: expected letters, digits, - and _, not starting with -"
    if family_of(name):
        return f"a card is never named {quoted(name)}: FAMILY BASE keeps that word"
    return None


def check_label(label: str) -> str | None:
    if not _WORD.fullmatch(label) or not label[0].isascii() or not label[0].isalpha():
        return f"{quoted(label)} is not a label: expected letters, digits, - and _, starting with a letter"
    return None


def check_range(text: str) -> str | None:
    if any(text == r.name for r in RANGES):
        return None
    return f"{quoted(text)} is not a range: expected 0..5, 0..10, -5..5 or -10..10"


def check_base(value: int, family: str | None) -> str | None:
    if not 0 <= value <= 0xFFFF:
        return f"{_hex(value)} is not a port address 0x0..0xFFFF"
    if family and value + WINDOWS[family] - 1 > 0xFFFF:
        return f"the {family}'s {WINDOWS[family]} ports from {_hex(value)} go past 0xFFFF"
    return None


def check_word(value: int) -> str | None:
    """The 16-bit word the outputs hold when the driver loads."""
    if not 0 <= value <= 0xFFFF:
        return f"{_hex(value)} is not a 16-bit output word 0x0..0xFFFF"
    return None


#: The ISA add-in range: a window outside it (a chipset's reset, DMA or
#: interrupt ports) is taken only with any_base = true.
ADD_IN_FIRST, ADD_IN_LAST = 0x100, 0x3FF


def check_add_in(base: int, family: str, any_base: bool) -> str | None:
    last = base + WINDOWS[family] - 1
    if any_base or (base >= ADD_IN_FIRST and last <= ADD_IN_LAST):
        return None
    return (f"the window 0x{base:X}..0x{last:X} lies outside the add-in range 0x100..0x3FF: "
            "set any_base = true to use it anyway")


def check_number(text: str, kind: str, family: str | None) -> str | None:
    """A table key under channel/output/input: a decimal number without leading zeros."""
    if kind == "lines":
        if _NUMBER.fullmatch(text) and int(text) < DIGITAL_LINES:
            return None
        return f"{quoted(text)} is not a line: lines are 0..15"
    if family is None:
        return None  # the family's own error says what is wrong
    count = LAYOUTS[family].channels
    if _NUMBER.fullmatch(text) and int(text) < count:
        return None
    return f"{quoted(text)} is not a channel: the {family} has channels 0..{count - 1}"
