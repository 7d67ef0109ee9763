"""The line of a key in a TOML text.

tomllib gives values without their places, and an error must name the
line, as the C++ reader's toml++ does. Table headers and key lines are
matched (bare, quoted and dotted keys); a key found in neither, such as
one inside an inline table, takes the line of its nearest enclosing one.
"""

from __future__ import annotations

import re

_KEY = r"""(?:[A-Za-z0-9_-]+|"(?:[^"\\]|\\.)*"|'[^']*')"""
_DOTTED = rf"{_KEY}(?:\s*\.\s*{_KEY})*"
_HEADER = re.compile(rf"\s*\[\[?\s*({_DOTTED})\s*\]\]?")
_KEY_LINE = re.compile(rf"\s*({_DOTTED})\s*=")
_PART = re.compile(_KEY)

Path = tuple[str, ...]


def _parts(dotted: str) -> Path:
    return tuple(p[1:-1] if p[0] in "\"'" else p for p in _PART.findall(dotted))


class KeyLines:
    """Where each table and key of a text is, by its dotted path."""

    def __init__(self, text: str) -> None:
        self._places: list[tuple[Path, int, bool]] = []  # path, line, a header of its own
        table: Path = ()
        for number, line in enumerate(text.splitlines(), start=1):
            header = _HEADER.match(line)
            if header:
                table = _parts(header.group(1))
                self._places.append((table, number, True))
                continue
            key = _KEY_LINE.match(line)
            if key:
                self._places.append((table + _parts(key.group(1)), number, False))

    def line(self, path: Path) -> int:
        """A table's own header, else where the path first shows up, else its parent's."""
        for place, number, header in self._places:
            if header and place == path:
                return number
        for place, number, _ in self._places:
            if place[:len(path)] == path:
                return number
        return self.line(path[:-1]) if path else 1
