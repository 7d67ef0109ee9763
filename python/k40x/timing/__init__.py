"""Timed output without a clock on the card: updates at absolute deadlines, their lateness measured.

``Card.ramp`` and ``Card.play`` use it; what they give back or raise lives here:
``TimingReport`` (with ``Lateness``), ``Interrupted`` for Ctrl-C and
``RealtimeRefused``.
"""

from .realtime import RealtimeMode, RealtimeRefused
from .report import Lateness, TimingReport
from .run import Interrupted

__all__ = ["Interrupted", "Lateness", "RealtimeMode", "RealtimeRefused", "TimingReport"]
