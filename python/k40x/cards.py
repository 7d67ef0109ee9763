"""Named cards: the cards file, read with tomllib, and the cards it names.

The file is ``/etc/k40x/cards.toml``, or the one ``K40X_CARDS`` names; then
``$XDG_CONFIG_HOME/k40x/cards.toml`` (``~/.config/k40x/cards.toml``) when it
exists, whose cards replace those of the same name. The format and every
rule are those of the k40x tool (``k40x cards --help``), and a bad file is
refused with the same line: ``CardsFileError``, naming the file, the line
and the key.
"""

from __future__ import annotations

import os
import re
import tomllib
from dataclasses import dataclass, field
from typing import Any

from . import _cards_rules as rules
from ._toml_lines import KeyLines
from .layout import LAYOUTS
from .ranges import RANGES

__all__ = ["CardsFileError", "NamedCard", "SYSTEM_CARDS_FILE", "cards_sources", "load_cards",
           "merge_cards", "parse_cards", "read_cards_file"]

SYSTEM_CARDS_FILE = "/etc/k40x/cards.toml"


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
    outputs: int | None = None  # the word the outputs hold at load, when known
    any_base: bool = False  # the window may lie outside 0x100..0x3FF
    file: str = ""
    line: int = 0  # of its table
    base_line: int = 0

    def channel_range(self, channel: int) -> int | None:
        """The channel's own range's config code, else the card's, else None."""
        return self.channel_ranges.get(channel, self.range)

    def find(self, kind: str, text: str) -> int | None:
        """A channel, output or input ("channel", "output", "input") by number or label."""
        count = LAYOUTS[self.family].channels if kind == "channel" else rules.DIGITAL_LINES
        if re.fullmatch(r"[0-9]+", text):
            return int(text) if int(text) < count else None
        return next((n for n, label in self.labels[kind].items() if label == text), None)

    def window(self) -> str:
        """"0x2C0..0x2D1": the ports the card answers on."""
        return f"0x{self.base:X}..0x{self.base + rules.WINDOWS[self.family] - 1:X}"


_ASCII_LOWER = str.maketrans("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz")


def same_name(a: str, b: str) -> bool:
    """Card names compare without regard to ASCII letter case."""
    return a.translate(_ASCII_LOWER) == b.translate(_ASCII_LOWER)


class _Walker:
    """Walks one file's tables, keeping every fault as (line, key, message)."""

    def __init__(self, path: str, lines: KeyLines) -> None:
        self.path = path
        self.lines = lines
        self.faults: list[tuple[int, str, str]] = []
        self.cards: list[NamedCard] = []

    def fault(self, path: tuple[str, ...], message: str) -> None:
        self.faults.append((self.lines.line(path), ".".join(path), message))

    def file(self, root: dict[str, Any]) -> None:
        for name, table in root.items():
            if isinstance(table, dict):
                self.card(name, table)
            else:
                self.fault((name,), "expected a table: a card and its keys")
        self.cards.sort(key=lambda c: c.line)
        for i, later in enumerate(self.cards):
            earlier = next((c for c in self.cards[:i] if same_name(c.name, later.name)), None)
            if earlier:
                self.faults.append((later.line, later.name, f"{rules.quoted(later.name)} names the card "
                                    f"{rules.quoted(earlier.name)} again (names ignore letter case)"))

    def text(self, path: tuple[str, ...], value: object) -> bool:
        if isinstance(value, str):
            return True
        self.fault(path, "expected a string")
        return False

    def card(self, name: str, table: dict[str, Any]) -> None:
        card = NamedCard(name, file=self.path, line=self.lines.line((name,)))
        if error := rules.check_name(name):
            self.fault((name,), error)
        for required in rules.RULES:
            if required.level == rules.CARD and required.missing and required.key not in table:
                self.fault((name, required.key), f"missing ({required.missing})")
        # The family first: the base and the channels are checked against it.
        family: str | None = None
        if "family" in table and self.text((name, "family"), table["family"]):
            family = rules.family_of(table["family"])
            if family is None:
                self.fault((name, "family"), f"{rules.quoted(table['family'])} is not a family: "
                           "expected K406 or K408")
            else:
                card.family = family
        labels: list[tuple[int, str, str, str]] = []  # line, key, label, what
        base_good = False
        for key, value in table.items():
            path = (name, key)
            card_rule = rules.find_rule(rules.CARD, key)
            if card_rule is None:
                self.fault(path, f"unknown key (expected {rules.keys_of(rules.CARD)})")
            elif card_rule.kind == "family":
                continue
            elif card_rule.kind == "base":
                if type(value) is not int:
                    self.fault(path, "expected an integer")
                    continue
                if error := rules.check_base(value, family):
                    self.fault(path, error)
                else:
                    card.base = value
                    base_good = True
                card.base_line = self.lines.line(path)
            elif card_rule.kind == "word":
                if type(value) is not int:
                    self.fault(path, "expected an integer")
                elif error := rules.check_word(value):
                    self.fault(path, error)
                else:
                    card.outputs = value
            elif card_rule.kind == "flag":
                if type(value) is not bool:
                    self.fault(path, "expected true or false")
                else:
                    card.any_base = value
            elif card_rule.kind == "range":
                if self.text(path, value):
                    if error := rules.check_range(value):
                        self.fault(path, error)
                    else:
                        card.range = _config(value)
            elif not isinstance(value, dict):
                self.fault(path, "expected a table")
            else:
                self.numbered(card, path, card_rule.kind, value, family, labels)
        # any_base may come after the base, so the range is checked last.
        if base_good and family is not None:
            if error := rules.check_add_in(card.base, family, card.any_base):
                self.faults.append((card.base_line, f"{name}.base", error))
        # A label used twice: the later one is at fault.
        seen: dict[str, str] = {}
        for line, key, label, what in sorted(labels):
            if label in seen:
                self.faults.append((line, key, f"{rules.quoted(label)} is already the label of {seen[label]}"))
            else:
                seen[label] = what
        self.cards.append(card)

    def numbered(self, card: NamedCard, table_path: tuple[str, ...], kind: str, table: dict[str, Any],
                 family: str | None, labels: list[tuple[int, str, str, str]]) -> None:
        level = rules.CHANNEL if kind == "channels" else rules.LINE
        word = table_path[-1]
        known = kind == "lines" or family is not None
        for key, entry in table.items():
            path = table_path + (key,)
            if error := rules.check_number(key, kind, family):
                self.fault(path, error)
                continue
            if not isinstance(entry, dict):
                self.fault(path, "expected a table")
                continue
            number = int(key) if known else 0
            for setting, value in entry.items():
                value_path = path + (setting,)
                rule = rules.find_rule(level, setting)
                if rule is None:
                    self.fault(value_path, f"unknown key (expected {rules.keys_of(level)})")
                    continue
                if not self.text(value_path, value):
                    continue
                if rule.kind == "range":
                    if error := rules.check_range(value):
                        self.fault(value_path, error)
                    elif known:
                        card.channel_ranges[number] = _config(value)
                elif error := rules.check_label(value):
                    self.fault(value_path, error)
                elif known:
                    labels.append((self.lines.line(value_path), ".".join(value_path), value, f"{word} {key}"))
                    card.labels[word][number] = value


def _config(name: str) -> int:
    return next(r.config for r in RANGES if r.name == name)


def parse_cards(text: str, path: str) -> list[NamedCard]:
    """One file's cards, in file order; CardsFileError for the fault on its earliest line."""
    try:
        root = tomllib.loads(text)
    except tomllib.TOMLDecodeError as error:
        message = str(error)
        found = re.search(r" \(at line (\d+), column \d+\)$", message)
        line = int(found.group(1)) if found else max(1, len(text.splitlines()))
        message = message[:found.start()] if found else message.replace(" (at end of document)", "")
        raise CardsFileError(f"{path}:{line}: {message}", path, line) from None
    walker = _Walker(path, KeyLines(text))
    walker.file(root)
    if walker.faults:
        line, key, message = min(walker.faults)
        raise CardsFileError(f"{path}:{line}: {key}: {message}", path, line)
    return merge_cards([walker.cards])


def read_cards_file(path: str) -> list[NamedCard]:
    """One file from disk; unreadable is a CardsFileError too."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise CardsFileError(f"{path}: {error.strerror}", path, None) from None
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        line = data.count(b"\n", 0, error.start) + 1
        raise CardsFileError(f"{path}:{line}: invalid UTF-8", path, line) from None
    return parse_cards(text, path)


def merge_cards(files: list[list[NamedCard]]) -> list[NamedCard]:
    """Later files' cards replace earlier ones of the same name; no two windows may overlap."""
    merged: list[NamedCard] = []
    for cards in files:
        merged = [old for old in merged if not any(same_name(old.name, c.name) for c in cards)]
        merged += cards
    for i, later in enumerate(merged):
        end = later.base + rules.WINDOWS[later.family]
        for earlier in merged[:i]:
            if later.base < earlier.base + rules.WINDOWS[earlier.family] and earlier.base < end:
                raise CardsFileError(
                    f"{later.file}:{later.base_line}: {later.name}.base: the window {later.window()} "
                    f"overlaps {earlier.name}'s {earlier.window()}", later.file, later.base_line)
    return merged


def cards_sources() -> list[tuple[str, bool]]:
    """The files read, in order, each with whether it must exist."""
    chosen = os.environ.get("K40X_CARDS", "")
    sources = [(chosen, True) if chosen else (SYSTEM_CARDS_FILE, False)]
    config = os.environ.get("XDG_CONFIG_HOME", "")
    if not config and os.environ.get("HOME"):
        config = os.path.join(os.environ["HOME"], ".config")
    if config:
        sources.append((f"{config}/k40x/cards.toml", False))
    return sources


def load_cards() -> list[NamedCard]:
    """The named cards of every file read; CardsFileError for a bad or unreadable one."""
    files = []
    for path, required in cards_sources():
        if not required:
            try:
                os.stat(path)
            except FileNotFoundError:
                continue
            except OSError:
                pass  # reading it says why

        files.append(read_cards_file(path))
    return merge_cards(files)


def find_card(cards: list[NamedCard], name: str) -> NamedCard | None:
    return next((c for c in cards if same_name(c.name, name)), None)
