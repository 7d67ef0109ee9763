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
    kind: str  # family, base, range, label, channels, lines
    missing: str  # for a required key: what it is; "" when optional


RULES = (
    KeyRule(CARD, "family", "family", "K406 or K408"),
    KeyRule(CARD, "base", "base", "the card's base port address"),
    KeyRule(CARD, "range", "range", ""),
    KeyRule(CARD, "channel", "channels", ""),
    KeyRule(CARD, "output", "lines", ""),
    KeyRule(CARD, "input", "lines", ""),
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
    name = text[:-1] if text.endswith(("V", "v")) else text  # "0..10V" as on the command line
    if any(name == r.name for r in RANGES):
        return None
    return f"{quoted(text)} is not a range: expected 0..5, 0..10, -5..5 or -10..10"


_HEX_BASE = re.compile(r"0x[0-9A-Fa-f](?:_?[0-9A-Fa-f])*")
_HEX_DIGITS = re.compile(r"[0-9A-Fa-f]{1,4}")
_BASE_KEY = re.compile(r"""(?:^|[\s{,])base\s*=\s*("[^"]*"|'[^']*'|[^\s,}#]+)""")
_HEADER = re.compile(r"^\s*\[\s*([^\[\]]+?)\s*\]")


def check_base_form(written: str) -> str | None:
    """A base as written (0x2C0, 300, "2C0"): only hex with 0x, as the command line reads it."""
    if _HEX_BASE.fullmatch(written) or written.startswith("-"):
        return None  # a negative number is no address in any form: check_base says so
    digits = written[1:-1] if len(written) >= 2 and written[0] in "\"'" and written[-1] == written[0] else written
    if not _HEX_DIGITS.fullmatch(digits):
        return f"{written} is not hexadecimal: write the base with 0x, such as base = 0x300"
    return f"{written} is not hexadecimal: write base = 0x{digits.upper()}"


def written_base(line: str) -> str | None:
    """The value text written after ``base =`` on a line, if any."""
    found = _BASE_KEY.search(line)
    return found.group(1) if found else None


def base_form_error(text: str, line: int) -> str | None:
    """The base's form error on line ``line`` (from 1) of the text, if it has one."""
    lines = text.splitlines()
    written = written_base(lines[line - 1]) if 0 < line <= len(lines) else None
    return check_base_form(written) if written is not None else None


def table_above(text: str, line: int) -> str:
    """The table a line belongs to: the last [header] above it."""
    table = ""
    for above in text.splitlines()[:line - 1]:
        if found := _HEADER.match(above):
            table = found.group(1)
    return table


def check_base(value: int, family: str | None) -> str | None:
    if not 0 <= value <= 0xFFFF:
        return f"{_hex(value)} is not a port address 0x0..0xFFFF"
    if family and value + WINDOWS[family] - 1 > 0xFFFF:
        return f"the {family}'s {WINDOWS[family]} ports from {_hex(value)} go past 0xFFFF"
    return None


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
