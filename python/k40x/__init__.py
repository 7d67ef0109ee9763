"""The K406 and K408 analog output cards from Python, through the installed libraries.

``Card`` drives a card through libK406.so.2, ``LegacyCard`` a K408 through
libK408.so.1; ``SimulatedPortSpace`` reads and drives the simulated card file
that ``PORTIO_SIM`` names, and the pytest plugin's ``sim_card`` fixture gives
each test a fresh one. Failures are exceptions: ``ChannelError`` and
``ConfigError`` carry the library's result code, ``NoPortAccess`` says the
process cannot reach the ports, and arguments that do not fit the C call
raise ``ValueError`` or ``TypeError`` naming the argument. ``Card.ramp`` and
``Card.play`` put out volts at timed updates and return a ``TimingReport``.

The libraries are loaded from the system's library path, or from the
directories listed in ``K40X_LIBRARY_PATH`` (separated by ``:``).
"""

from .card import Card
from .card_view import CardView
from .errors import (CardError, ChannelError, ConfigError, LibraryNotFound, NoPortAccess,
                     PortSpaceFileError)
from .layout import LAYOUTS, Layout
from .legacy import LegacyCard
from .portspace import Access, SimulatedPortSpace
from .ranges import RANGES, Range
from .timing import Interrupted, Lateness, RealtimeRefused, TimingReport

__all__ = [
    "Access",
    "Card",
    "CardError",
    "CardView",
    "ChannelError",
    "ConfigError",
    "Interrupted",
    "LAYOUTS",
    "Lateness",
    "Layout",
    "LegacyCard",
    "LibraryNotFound",
    "NoPortAccess",
    "PortSpaceFileError",
    "RANGES",
    "Range",
    "RealtimeRefused",
    "SimulatedPortSpace",
    "TimingReport",
]
