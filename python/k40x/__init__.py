"""The K406 and K408 analog output cards from Python, through the installed libraries.

``Card`` drives a card through libK406.so.2, ``LegacyCard`` a K408 through
libK408.so.1; ``SimulatedPortSpace`` reads and drives the simulated card file
that ``PORTIO_SIM`` names, and the pytest plugin's ``sim_card`` fixture gives
each test a fresh one. Failures are exceptions: ``ChannelError`` and
``ConfigError`` carry the library's result code, ``NoPortAccess`` says the
process cannot reach the ports, and arguments that do not fit the C call
raise ``ValueError`` or ``TypeError`` naming the argument. ``Card.ramp`` and
``Card.play`` put out volts at timed updates and return a ``TimingReport``.

``k40x.open("rig")`` opens a card by its name in the cards file
(``/etc/k40x/cards.toml``; see ``k40x.cards``): its ranges are set, so
``set_volts(3, 2.5)`` needs no ``range=``, and labels name its channels and
lines. A bad cards file raises ``CardsFileError`` naming the file and line.

The cards file, the simulated port space, the ranges and families and the
timing of ``ramp`` and ``play`` are libk40x.so.0's, the library every k40x
program shares, so Python keeps the same rules with the same messages.
The libraries are loaded, on first use, from the system's library path, or
from the directories listed in ``K40X_LIBRARY_PATH`` (separated by ``:``).
"""

from . import layout, ranges
from .card import Card
from .cards import CardsFileError, NamedCard, find_card, load_cards
from .card_view import CardView
from ._input_events import InputEvent, InputEvents
from .errors import (CardError, ChannelError, ConfigError, FailSafeError, LibraryNotFound,
                     NoPortAccess, OutputsUnknown, PortSpaceFileError)
from .layout import Layout
from .legacy import LegacyCard
from .portspace import Access, SimulatedPortSpace
from .ranges import Range
from .timing import Interrupted, Lateness, RealtimeRefused, TimingReport

__all__ = [
    "Access",
    "Card",
    "CardError",
    "CardView",
    "CardsFileError",
    "ChannelError",
    "ConfigError",
    "FailSafeError",
    "InputEvent",
    "InputEvents",
    "Interrupted",
    "LAYOUTS",
    "Lateness",
    "Layout",
    "LegacyCard",
    "LibraryNotFound",
    "NamedCard",
    "NoPortAccess",
    "OutputsUnknown",
    "PortSpaceFileError",
    "RANGES",
    "Range",
    "RealtimeRefused",
    "SimulatedPortSpace",
    "TimingReport",
    "load_cards",
]


def __getattr__(name: str) -> object:
    # The tables come from libk40x on first use: importing the package loads no library.
    if name == "RANGES":
        return ranges.ranges()
    if name == "LAYOUTS":
        return layout.layouts()
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


def open(name: str) -> Card:
    """The card named ``name`` in the cards file (letter case aside), ranges and labels set.

    Raises CardsFileError when a cards file is bad or cannot be read (nothing
    touches a port then), ValueError when no card has that name, and
    NoPortAccess as ``Card`` does.
    """
    named = find_card(load_cards(), name)
    if named is None:
        raise ValueError(f"no card named {name!r} in the cards file (k40x cards lists them)")
    card = Card(named.family, named.base)
    card._named = named
    return card
